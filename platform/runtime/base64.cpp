/*
 * Base64 in two alphabets: the standard one with = padding and a URL-safe one without. encode
 * packs each three bytes into 24 bits and emits four 6-bit digits, then handles a one- or two-byte
 * tail. decode shifts digits into a bit buffer and emits one byte per 8 bits, refusing a bad
 * length, a bad character or leftover bits.
 */
#include "platform/runtime/base64.h"

#include <array>

namespace orvane::runtime {
namespace {

struct Alphabet {
  std::string_view digits;  // 64 characters
  bool padded;
};

constexpr Alphabet kStandard{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
                             true};
constexpr Alphabet kUrlSafe{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",
                            false};

constexpr std::uint8_t kNotABase64Digit = 0xff;

// Compile-time reverse lookup: each alphabet character maps to its index, and every other byte
// maps to kNotABase64Digit, so '=' is invalid once padding is stripped.
constexpr std::array<std::uint8_t, 256> digit_values(const Alphabet& alphabet) {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotABase64Digit);
  for (std::size_t i = 0; i < alphabet.digits.size(); ++i) {
    values[static_cast<unsigned char>(alphabet.digits[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}

std::string encode(std::span<const std::uint8_t> bytes, const Alphabet& alphabet) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet.digits[(group >> shift) & 0x3f];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two digits and two give three. For the byte 0x4D the group is
  // 0x4D0000, giving "TQ", then "==" when padded.
  if (rest > 0) {
    std::uint32_t group = bytes[i] << 16;
    if (rest == 2) group |= bytes[i + 1] << 8;
    out += alphabet.digits[(group >> 18) & 0x3f];
    out += alphabet.digits[(group >> 12) & 0x3f];
    if (rest == 2) out += alphabet.digits[(group >> 6) & 0x3f];
    if (alphabet.padded) out.append(3 - rest, '=');
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text,
                                                             const Alphabet& alphabet) {
  static constexpr auto kStandardValues = digit_values(kStandard);
  static constexpr auto kUrlSafeValues = digit_values(kUrlSafe);
  const auto& values = alphabet.padded ? kStandardValues : kUrlSafeValues;

  // Padded text must come in fours. At most two trailing '=' are stripped, and the rest is checked
  // as unpadded text.
  if (alphabet.padded) {
    if (text.size() % 4 != 0)
      return std::unexpected(std::string("Base64 length is not a multiple of 4"));
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
      ++padding;
    text.remove_suffix(padding);
  }
  // A lone trailing digit carries only 6 bits, less than a byte; two or three trailing digits
  // carry one or two bytes.
  if (text.size() % 4 == 1) return std::unexpected(std::string("Base64 length is impossible"));

  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    const std::uint8_t value = values[static_cast<unsigned char>(c)];
    if (value == kNotABase64Digit) return std::unexpected(std::string("invalid Base64 character"));
    bits = bits << 6 | value;
    bit_count += 6;
    // After each digit, bit_count cycles through 6, 4, 2, 0, and bits is masked down to those low
    // bits.
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> bit_count));
      bits &= (1u << bit_count) - 1;
    }
  }
  // Leftover bits must be zero: "TR" is refused, while "TQ" reads as 0x4D.
  if (bits != 0) return std::unexpected(std::string("Base64 has non-zero trailing bits"));
  return out;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode(bytes, kStandard); }

std::string base64_encode(std::string_view bytes) { return encode(as_bytes(bytes), kStandard); }

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  return decode(text, kStandard);
}

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
  return encode(bytes, kUrlSafe);
}

std::string base64url_encode(std::string_view bytes) { return encode(as_bytes(bytes), kUrlSafe); }

std::expected<std::vector<std::uint8_t>, std::string> base64url_decode(std::string_view text) {
  return decode(text, kUrlSafe);
}

}  // namespace orvane::runtime
