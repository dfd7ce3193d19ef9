/*
 * Checks the decoder executable at a path and returns a sealed in-memory copy of it. The file is
 * opened without following links, and its type, owner, permissions and size are checked. Its bytes
 * are then copied into a memory file of at most kMaxDecoderSize bytes and the copy is sealed. Only
 * the copy is hashed and compared with the pinned digest.
 */
#include "desktop/native/decode_client/decoder_identity.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <memory>

namespace orvane::decode_client {
namespace {

// Executable memory files must say so on kernels that know the flag (6.3 on); older ones
// refuse it and make every memory file executable.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

// Once added, these seals forbid writing, growing or shrinking the copy and any further change to
// its seals, so the bytes that were hashed stay fixed.
constexpr unsigned kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;

UniqueFd make_memory_file() {
  constexpr unsigned kFlags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  UniqueFd file(::memfd_create("ArtDecoder", kFlags | MFD_EXEC));
  // A kernel that does not know MFD_EXEC rejects the flag with EINVAL, so the file is created
  // again without it.
  if (!file && errno == EINVAL) file.reset(::memfd_create("ArtDecoder", kFlags));
  return file;
}

// Copies at most `limit` bytes from `from` to `to`; false on an error or when `from` holds more.
bool copy_at_most(int from, int to, off_t limit) {
  std::array<std::uint8_t, 1 << 16> buffer;
  for (off_t copied = 0;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    copied += got;
    // Checked before writing, so a source of exactly limit bytes is copied whole, while a chunk
    // that crosses the limit fails without being written.
    if (copied > limit) return false;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      // A write of zero bytes counts as failure, so the loop cannot spin forever.
      if (put <= 0) return false;
      done += put;
    }
  }
}

// The sealed copy of the file's bytes.
std::expected<UniqueFd, std::string> sealed_copy(int file) {
  UniqueFd copy = make_memory_file();
  if (!copy) return std::unexpected("no memory file for the decoder");
  if (!copy_at_most(file, copy.get(), kMaxDecoderSize)) {
    return std::unexpected("decoder unreadable or too large");
  }
  if (::fcntl(copy.get(), F_ADD_SEALS, kSeals) != 0) {
    return std::unexpected("decoder copy cannot be sealed");
  }
  return copy;
}

}  // namespace

std::expected<Sha256, std::string> sha256_of_file(int fd) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected("sha256 unavailable");
  }
  std::array<std::uint8_t, 1 << 16> buffer;
  for (off_t offset = 0;;) {
    // pread from offset 0 reads the whole file whatever its current offset, which for the freshly
    // written copy sits at its end.
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected("decoder unreadable");
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  Sha256 digest;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), nullptr) != 1) {
    return std::unexpected("sha256 failed");
  }
  return digest;
}

std::expected<UniqueFd, std::string> open_verified_decoder(const DecoderIdentity& identity) {
  // Non-blocking, so that a FIFO or a device at the path is refused instead of waited on.
  const UniqueFd file(
      ::open(identity.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file) return std::unexpected("decoder missing or a link");
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::unexpected("decoder not a regular file");
  }
  // Only root or the effective user may own the file.
  if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
    return std::unexpected("decoder owned by another user");
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected("decoder writable by others");
  }
  // An early refusal; copy_at_most still enforces the limit in case the file grows after the
  // fstat.
  if (status.st_size > kMaxDecoderSize) return std::unexpected("decoder too large");
  auto copy = sealed_copy(file.get());
  if (!copy) return copy;
  const auto digest = sha256_of_file(copy->get());
  if (!digest) return std::unexpected(digest.error());
  if (*digest != identity.digest) return std::unexpected("decoder digest mismatch");
  return copy;
}

}  // namespace orvane::decode_client
