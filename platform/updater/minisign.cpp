/*
 * Reads minisign public-key and signature files and verifies content against them with libsodium.
 * Both readers take the same path. decode_file turns the outer Base64 into text, and lines_of
 * splits that text into an exact number of lines. decode_of_size then decodes each Base64 line and
 * insists on its exact byte length, and copy_into copies out the fixed fields. verify checks, in
 * order, the algorithm, the key id, the content signature, the global signature and the trusted
 * comment, and stops at the first failure.
 */
#include "platform/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/runtime/base64.h"

namespace orvane::updater {
namespace {

constexpr std::string_view kCommentPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Long enough for any comment minisign writes; a longer line is not a key or signature file.
constexpr std::size_t kMaxFileBytes = 8 * 1024;

// A function-local static, so sodium_init runs once, on first use, and its result is reused on
// every later call.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Lines split at "\n"; one final "\n" ends the last line rather than opening another.
std::optional<std::vector<std::string_view>> lines_of(std::string_view file, std::size_t count) {
  // A file over the cap is refused before any splitting, which bounds both the work and the number
  // of lines built.
  if (file.size() > kMaxFileBytes) return std::nullopt;
  // Only one final newline is dropped: "a\nb\n" gives two lines, "a\nb\n\n" gives three with the
  // last one empty, and an empty file gives one empty line.
  if (file.ends_with('\n')) file.remove_suffix(1);
  std::vector<std::string_view> lines;
  while (true) {
    const auto end = file.find('\n');
    lines.push_back(file.substr(0, end));
    if (end == std::string_view::npos) break;
    file.remove_prefix(end + 1);
  }
  // Any other count, from a missing line or an extra one, refuses the file.
  if (lines.size() != count) return std::nullopt;
  return lines;
}

std::optional<std::vector<std::uint8_t>> decode_of_size(std::string_view text, std::size_t size) {
  auto bytes = runtime::base64_decode(text);
  if (!bytes || bytes->size() != size) return std::nullopt;
  return std::move(*bytes);
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::uint8_t* from) {
  std::memcpy(out.data(), from, N);
}

std::expected<std::string, std::string> decode_file(std::string_view base64_file) {
  // Base64 text is about four thirds the length of its bytes, so twice the cap is a bound applied
  // before decoding; the decoded file still has to meet kMaxFileBytes in lines_of.
  if (base64_file.size() > kMaxFileBytes * 2) return std::unexpected("too long");
  auto bytes = runtime::base64_decode(base64_file);
  if (!bytes) return std::unexpected("not Base64");
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view base64_file) {
  auto file = decode_file(base64_file);
  if (!file) return std::unexpected("public key: " + file.error());
  auto lines = lines_of(*file, 2);
  if (!lines || !(*lines)[0].starts_with(kCommentPrefix)) {
    return std::unexpected("public key: not a minisign public-key file");
  }
  // 42 bytes: two algorithm bytes, the 8-byte key id, then the 32-byte key, which are copied out
  // at offsets 2 and 10.
  auto bytes = decode_of_size((*lines)[1], 2 + 8 + 32);
  if (!bytes) return std::unexpected("public key: the key line is malformed");
  // Keys name the Ed25519 algorithm as "Ed" whatever their signatures hash.
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected("public key: unknown algorithm");
  }
  PublicKey key;
  copy_into(key.key_id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

std::expected<SignatureFile, std::string> read_signature_file(std::string_view file) {
  auto lines = lines_of(file, 4);
  if (!lines || !(*lines)[0].starts_with(kCommentPrefix) ||
      !(*lines)[2].starts_with(kTrustedPrefix)) {
    return std::unexpected("signature: not a minisign signature file");
  }
  // 74 bytes: the two algorithm bytes, the key id at offset 2 and the 64-byte signature at offset
  // 10; the global line is the bare 64 bytes.
  auto signature = decode_of_size((*lines)[1], 2 + 8 + 64);
  auto global = decode_of_size((*lines)[3], 64);
  if (!signature || !global) return std::unexpected("signature: a signature line is malformed");
  SignatureFile out;
  copy_into(out.algorithm, signature->data());
  copy_into(out.key_id, signature->data() + 2);
  copy_into(out.signature, signature->data() + 10);
  // Everything after the prefix is kept, trailing spaces included, since verify compares the text
  // byte for byte.
  out.trusted_comment = std::string((*lines)[2].substr(kTrustedPrefix.size()));
  copy_into(out.global_signature, global->data());
  return out;
}

std::expected<SignatureFile, std::string> read_signature_base64(std::string_view base64_file) {
  auto file = decode_file(base64_file);
  if (!file) return std::unexpected("signature: " + file.error());
  return read_signature_file(*file);
}

std::expected<void, std::string> verify(std::span<const std::uint8_t> content,
                                        const SignatureFile& signature, const PublicKey& key,
                                        std::string_view expected_comment) {
  if (!sodium_ready()) return std::unexpected("libsodium could not start");
  // The legacy "Ed" form signs the file itself; only "ED", which signs the hash, passes.
  if (signature.algorithm != std::array<std::uint8_t, 2>{'E', 'D'}) {
    return std::unexpected("signature: only prehashed signatures are accepted");
  }
  if (signature.key_id != key.key_id) return std::unexpected("signature: made by another key");

  // libsodium's generichash is BLAKE2b; with BYTES_MAX it yields the 64-byte digest that prehashed
  // signatures cover.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(), content.data(), content.size(), nullptr, 0);
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0) {
    return std::unexpected("signature: does not match the content");
  }

  // The global signature covers the 64 signature bytes followed by the comment's text, so neither
  // can be replaced on its own.
  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0) {
    return std::unexpected("signature: the trusted comment is not signed");
  }
  // This is compared only after the global signature holds, so the error means a signed comment
  // naming some other release.
  if (signature.trusted_comment != expected_comment) {
    return std::unexpected("signature: the trusted comment names another release");
  }
  return {};
}

}  // namespace orvane::updater
