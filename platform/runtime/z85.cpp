/*
 * Encodes each big-endian 4-byte group as five base-85 digits, most significant first, and decodes
 * them back. Lengths that are not whole groups are rejected. kValues, built at compile time from
 * the alphabet, maps each character back to its digit.
 */
#include "platform/runtime/z85.h"

#include <array>

namespace orvane::runtime {
namespace {

constexpr std::string_view kDigits =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kDigits.size() == 85);

constexpr std::uint8_t kNotAZ85Digit = 0xff;

constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  // 0xff marks a non-digit. Real digits are 0..84, so it cannot clash with one.
  values.fill(kNotAZ85Digit);
  for (std::size_t i = 0; i < kDigits.size(); ++i) {
    values[static_cast<unsigned char>(kDigits[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}();

}  // namespace

std::expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0)
    return std::unexpected(std::string("Z85 input length is not a multiple of 4"));
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value =
        std::uint32_t{bytes[i]} << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 | bytes[i + 3];
    std::array<char, 5> group;
    // Filling from the last position puts the most significant digit first; zero gives "00000".
    for (int k = 4; k >= 0; --k) {
      group[k] = kDigits[value % 85];
      value /= 85;
    }
    out.append(group.data(), group.size());
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0)
    return std::unexpected(std::string("Z85 text length is not a multiple of 5"));
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    // 64 bits, because five digits reach 85^5 - 1 = 4437053124, above 2^32 - 1. The check below
    // rejects such groups.
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      const std::uint8_t digit = kValues[static_cast<unsigned char>(text[i + k])];
      if (digit == kNotAZ85Digit) return std::unexpected(std::string("invalid Z85 character"));
      value = value * 85 + digit;
    }
    // Any failure returns only the error, never the groups decoded before it.
    if (value > 0xffffffffu) return std::unexpected(std::string("Z85 group exceeds 32 bits"));
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

}  // namespace orvane::runtime
