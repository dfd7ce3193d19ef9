// The decoder's identity, standing in for a code-signature check: the executable must be a
// regular file (not a link) owned by root or by us, writable by nobody else, whose SHA-256
// equals the digest pinned into the application when both were built. The verified
// descriptor is what gets executed, so the checked bytes are the bytes that run.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "desktop/native/decode_client/unique_fd.h"

namespace orvane::decode_client {

using Sha256 = std::array<std::uint8_t, 32>;

struct DecoderIdentity {
  std::string path;
  Sha256 digest{};
};

// The decoder opened read-only without following links, after every check passed.
std::expected<UniqueFd, std::string> open_verified_decoder(const DecoderIdentity& identity);

std::expected<Sha256, std::string> sha256_of_file(int fd);

}  // namespace orvane::decode_client
