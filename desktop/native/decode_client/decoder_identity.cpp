#include "desktop/native/decode_client/decoder_identity.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <memory>

namespace orvane::decode_client {

std::expected<Sha256, std::string> sha256_of_file(int fd) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected("sha256 unavailable");
  }
  std::array<std::uint8_t, 1 << 16> buffer;
  for (off_t offset = 0;;) {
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
  UniqueFd fd(::open(identity.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected("decoder missing or a link");
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::unexpected("decoder not a regular file");
  }
  if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
    return std::unexpected("decoder owned by another user");
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected("decoder writable by others");
  }
  const auto digest = sha256_of_file(fd.get());
  if (!digest) return std::unexpected(digest.error());
  if (*digest != identity.digest) return std::unexpected("decoder digest mismatch");
  return fd;
}

}  // namespace orvane::decode_client
