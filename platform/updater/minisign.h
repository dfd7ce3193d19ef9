// minisign keys and signatures, in the files minisign 0.11 writes, checked with libsodium.
//
// A public-key file is two lines: an untrusted comment and the Base64 of "Ed", an 8-byte key
// id and the 32-byte Ed25519 key. A signature file is four: an untrusted comment; the Base64
// of the algorithm ("ED": Ed25519 over the BLAKE2b-512 hash of the file; "Ed": the legacy form
// over the file itself), the key id and the 64-byte signature; "trusted comment: " and its
// text; the Base64 of the global signature, Ed25519 over the signature followed by the text.
// The configuration and the manifest carry each whole file as Base64.
//
// Nothing here writes a key or a signature anywhere; errors name only what was wrong.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace orvane::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct SignatureFile {
  std::array<std::uint8_t, 2> algorithm{};  // "ED" or "Ed"
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The Base64 of a whole public-key file.
std::expected<PublicKey, std::string> read_public_key(std::string_view base64_file);

// The text of a signature file, and the Base64 of one.
std::expected<SignatureFile, std::string> read_signature_file(std::string_view file);
std::expected<SignatureFile, std::string> read_signature_base64(std::string_view base64_file);

// Accepts only the prehashed "ED" form by `key`, a valid global signature and exactly the
// trusted comment `expected_comment`.
std::expected<void, std::string> verify(std::span<const std::uint8_t> content,
                                        const SignatureFile& signature, const PublicKey& key,
                                        std::string_view expected_comment);

}  // namespace orvane::updater
