// The decoder's identity, standing in for a code-signature check: the executable must be a
// regular file (not a link) of at most kMaxDecoderSize bytes, owned by root or by us, writable
// by nobody else, whose SHA-256 equals the digest pinned into the application when both were
// built. Its bytes are copied into a sealed memory file, the copy is hashed, and the copy is
// what gets executed, so the checked bytes are the bytes that run even if the file is
// rewritten meanwhile.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "desktop/native/decode_client/unique_fd.h"

namespace orvane::decode_client {

using Sha256 = std::array<std::uint8_t, 32>;

inline constexpr off_t kMaxDecoderSize = 64 << 20;

struct DecoderIdentity {
  std::string path;
  Sha256 digest{};
};

// The sealed copy of the decoder (close-on-exec), after every check passed.
std::expected<UniqueFd, std::string> open_verified_decoder(const DecoderIdentity& identity);

std::expected<Sha256, std::string> sha256_of_file(int fd);

}  // namespace orvane::decode_client
