#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::runtime {

// Z85 (ZeroMQ RFC 32): 4 bytes become 5 printable characters. The encoding is defined only for
// byte strings whose length is a multiple of 4, and text whose length is a multiple of 5.
std::expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::uint8_t>, std::string> z85_decode(std::string_view text);

}  // namespace orvane::runtime
