/*
 * Builds test material: fresh minisign keys, signature files in the prehashed or the legacy form,
 * and gzip tar packages made from TarEntry lists. sign writes the four-line layout that
 * read_signature_file parses, and public_base64 writes the two-line layout that read_public_key
 * expects, so tests can vary one field at a time. make_package writes into a fixed 4 MiB buffer
 * and returns only the bytes used.
 */
#include "platform/updater/testing/test_signer.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/runtime/base64.h"

namespace orvane::updater::testing {
namespace {

std::string line_of(std::span<const std::uint8_t> bytes) { return runtime::base64_encode(bytes); }

// A sparse file's whole length goes through the writer, which stores only the data block and
// skips the hole without reading it (zeros a chunk at a time).
void write_content(archive* writer, const TarEntry& item) {
  // Empty data writes nothing, so a file that is all hole starts directly with zeros.
  if (!item.data.empty()) archive_write_data(writer, item.data.data(), item.data.size());
  // One MiB of zeros, allocated once and reused by every call.
  static const std::vector<char> zeros(1 << 20);
  // The loop starts after the data and runs only for sparse entries. With 3 data bytes and a
  // sparse_size of 5 MiB, it writes five chunks, the last one 1 MiB minus 3.
  for (std::uint64_t done = item.data.size(); item.sparse_size && done < *item.sparse_size;) {
    const la_ssize_t n = archive_write_data(
        writer, zeros.data(),
        static_cast<size_t>(std::min<std::uint64_t>(zeros.size(), *item.sparse_size - done)));
    // Zero or less means the writer took nothing, and the loop would otherwise never advance.
    if (n <= 0) throw std::runtime_error("cannot write a sparse file");
    done += static_cast<std::uint64_t>(n);
  }
}

}  // namespace

std::string TestKey::public_base64() const {
  // The same 42-byte layout that read_public_key decodes: "Ed", the key id, then the key.
  std::vector<std::uint8_t> line = {'E', 'd'};
  line.insert(line.end(), key_id.begin(), key_id.end());
  line.insert(line.end(), public_key.begin(), public_key.end());
  // minisign names the key id in the comment, most significant byte first.
  std::string id;
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Walking backwards prints the last key-id byte first.
  for (auto b = key_id.rbegin(); b != key_id.rend(); ++b) {
    id += kHex[*b >> 4];
    id += kHex[*b & 15];
  }
  return base64_of("untrusted comment: minisign public key " + id + "\n" + line_of(line) + "\n");
}

TestKey make_test_key() {
  // sodium_init returns 1, not an error, when libsodium is already initialised, so every key made
  // can call it.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  TestKey key;
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  // The key id is random, not derived from the key, so two test keys almost never share one.
  randombytes_buf(key.key_id.data(), key.key_id.size());
  return key;
}

std::string sign(const TestKey& key, std::span<const std::uint8_t> content,
                 std::string_view trusted_comment, Form form) {
  std::array<std::uint8_t, 64> signature{};
  // Prehashed signs the 64-byte BLAKE2b digest, as verify checks; legacy signs the content itself,
  // which verify refuses.
  if (form == Form::prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), content.data(), content.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(),
                         key.secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, content.data(), content.size(),
                         key.secret_key.data());
  }
  // The algorithm bytes are "ED" for prehashed and "Ed" for legacy.
  std::vector<std::uint8_t> line = {
      'E', form == Form::prehashed ? std::uint8_t('D') : std::uint8_t('d')};
  line.insert(line.end(), key.key_id.begin(), key.key_id.end());
  line.insert(line.end(), signature.begin(), signature.end());

  // The global signature covers the signature bytes followed by the comment text, matching what
  // verify rebuilds.
  std::vector<std::uint8_t> signed_comment(signature.begin(), signature.end());
  signed_comment.insert(signed_comment.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, signed_comment.data(), signed_comment.size(),
                       key.secret_key.data());
  // Every line ends in "\n", the last one too, which lines_of drops.
  return "untrusted comment: signature from a test key\n" + line_of(line) +
         "\ntrusted comment: " + std::string(trusted_comment) + "\n" + line_of(global) + "\n";
}

std::string base64_of(std::string_view text) { return runtime::base64_encode(text); }

std::vector<std::uint8_t> make_package(std::span<const TarEntry> entries) {
  // A fixed 4 MiB capacity; used counts what the writer filled, and the vector is cut to that
  // length at the end.
  std::vector<std::uint8_t> out(4 * 1024 * 1024);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  // No time stamp in the gzip header: the same entries make the same bytes.
  archive_write_set_filter_option(writer, "gzip", "timestamp", nullptr);
  // Plain ustar headers, with pax extensions only where an entry needs them, as a sparse map does.
  archive_write_set_format_pax_restricted(writer);
  if (archive_write_open_memory(writer, out.data(), out.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error("cannot write a package");
  }
  for (const TarEntry& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.path.c_str());
    archive_entry_set_perm(entry, item.mode);
    switch (item.kind) {
      case TarEntry::Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The declared size is the sparse size when there is one, otherwise the data length.
        archive_entry_set_size(
            entry, static_cast<la_int64_t>(item.sparse_size.value_or(item.data.size())));
        // The map's one data block; a file that is all hole has an empty one at its end.
        if (item.sparse_size) {
          archive_entry_sparse_add_entry(
              entry, item.data.empty() ? static_cast<la_int64_t>(*item.sparse_size) : 0,
              static_cast<la_int64_t>(item.data.size()));
        }
        break;
      case TarEntry::Kind::folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case TarEntry::Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, item.data.c_str());
        break;
      case TarEntry::Kind::hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        // A hard link is marked as a regular file with a link target; unpack refuses it on its
        // hard-link check before looking at the type.
        archive_entry_set_hardlink(entry, item.data.c_str());
        break;
      case TarEntry::Kind::fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
      case TarEntry::Kind::device:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, 0x0103);
        break;
    }
    archive_write_header(writer, entry);
    // Only file entries carry data; the other kinds are headers alone.
    if (item.kind == TarEntry::Kind::file) write_content(writer, item);
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  // Trimmed to the bytes actually written.
  out.resize(used);
  return out;
}

}  // namespace orvane::updater::testing
