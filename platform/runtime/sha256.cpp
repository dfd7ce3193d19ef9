/*
 * Computes SHA-256 through OpenSSL's EVP digest calls. The constructor allocates and initialises
 * one context, update feeds it bytes in any number of calls, finish writes the 32-byte result, and
 * the destructor frees the context. The one-shot helpers run exactly that sequence, and sha256_hex
 * turns the result into hex.
 */
#include "platform/runtime/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace orvane::runtime {
namespace {

// OpenSSL's digest calls fail only when it cannot allocate; like any failed allocation, that
// ends the process rather than yield a wrong digest.
void require(int ok) {
  if (ok != 1) std::abort();
}

}  // namespace

Sha256::Sha256() : md_(EVP_MD_CTX_new()) {
  if (md_ == nullptr) std::abort();
  require(EVP_DigestInit_ex(md_, EVP_sha256(), nullptr));
}

Sha256::~Sha256() { EVP_MD_CTX_free(md_); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
  require(EVP_DigestUpdate(md_, bytes.data(), bytes.size()));
}

void Sha256::update(std::string_view bytes) {
  require(EVP_DigestUpdate(md_, bytes.data(), bytes.size()));
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest;
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(md_, digest.data(), &length));
  // A SHA-256 digest is 32 bytes; any other reported length aborts rather than return a partly
  // filled array.
  if (length != digest.size()) std::abort();
  return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // The high nibble is written first, so byte 0xa5 becomes "a5".
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0f];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }

}  // namespace orvane::runtime
