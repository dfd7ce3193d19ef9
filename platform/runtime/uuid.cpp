/*
 * Converts 16-byte UUIDs to and from text, and makes random version 4 ones. parse chooses the form
 * by length alone, strips braces or the URN prefix, and hands the remaining 32 or 36 characters to
 * read_digits. hyphenated() and simple() share write, which always uses the lower-case digit
 * table.
 */
#include "platform/runtime/uuid.h"

#include <optional>

#include "platform/runtime/entropy.h"

namespace orvane::runtime {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kUrnPrefix = "urn:uuid:";

std::optional<std::uint8_t> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads 32 hexadecimal digits, skipping hyphens exactly where the hyphenated form has them.
std::optional<Uuid::Bytes> read_digits(std::string_view text, bool hyphenated) {
  Uuid::Bytes bytes{};
  std::size_t pos = 0;
  // The callers' length checks guarantee that the view holds 32 or 36 characters. Hyphens come
  // before digits 8, 12, 16 and 20, at text positions 8, 13, 18 and 23.
  for (std::size_t i = 0; i < 32; ++i) {
    if (hyphenated && (i == 8 || i == 12 || i == 16 || i == 20)) {
      if (text[pos++] != '-') return std::nullopt;
    }
    const auto digit = hex_value(text[pos++]);
    if (!digit) return std::nullopt;
    // Each byte takes two digits, high nibble first: "a7" gives 0x0a, then 0xa7.
    bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] << 4 | *digit);
  }
  return bytes;
}

std::string write(const Uuid::Bytes& bytes, bool hyphenated) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
    out += kHexDigits[bytes[i] >> 4];
    out += kHexDigits[bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace

std::expected<Uuid, std::string> Uuid::random_v4() {
  Bytes bytes;
  if (auto filled = random_bytes(bytes); !filled) return std::unexpected(filled.error());
  // Keeps the low nibble of byte 6 and sets its high nibble to 4. Byte 8 keeps its low six bits
  // and gets the top bits 10.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
  std::optional<Bytes> bytes;
  if (text.size() == 32) {
    bytes = read_digits(text, false);
  } else if (text.size() == 36) {
    bytes = read_digits(text, true);
  } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    bytes = read_digits(text.substr(1, 36), true);
  } else if (text.size() == 45 && equals_ignoring_ascii_case(text.substr(0, 9), kUrnPrefix)) {
    bytes = read_digits(text.substr(9), true);
  }
  // Every rejected input, whether of the wrong length or with a bad character, gives the same
  // error.
  if (!bytes) return std::unexpected(std::string("not a UUID"));
  return Uuid(*bytes);
}

std::string Uuid::hyphenated() const { return write(bytes_, true); }

std::string Uuid::simple() const { return write(bytes_, false); }

}  // namespace orvane::runtime
