/*
 * Builds at compile time one flag byte per byte value, in which a set's enumerator value picks its
 * bit, so membership is one lookup and mask. The encoders consult that table: the single-byte form
 * writes a byte or its uppercase %XY, and the string form copies runs of bytes outside the set in
 * one append. percent_decode does not use the table and reverses a %XY escape whatever the case of
 * its hex digits.
 */
#include "platform/url/percent_encode.h"

#include <array>
#include <cstdint>

namespace orvane::url::detail {
namespace {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(set); }

constexpr bool in_any(unsigned char c, std::string_view extra) {
  return extra.find(static_cast<char>(c)) != std::string_view::npos;
}

// Each set is a smaller set plus a few ASCII characters, as the Standard defines them.
constexpr std::array<std::uint8_t, 256> kSets = [] {
  std::array<std::uint8_t, 256> sets{};
  for (unsigned c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool c0 = c <= 0x1F || c > 0x7E;
    const bool fragment = c0 || in_any(b, " \"<>`");
    const bool query = c0 || in_any(b, " \"#<>");
    const bool special_query = query || b == '\'';
    const bool path = query || in_any(b, "?^`{}");
    const bool userinfo = path || in_any(b, "/:;=@[\\]|");
    const bool component = userinfo || in_any(b, "$%&+,");
    const bool form = component || in_any(b, "!'()~");
    sets[c] = static_cast<std::uint8_t>(
        (c0 ? bit(EncodeSet::c0_control) : 0) | (fragment ? bit(EncodeSet::fragment) : 0) |
        (query ? bit(EncodeSet::query) : 0) | (special_query ? bit(EncodeSet::special_query) : 0) |
        (path ? bit(EncodeSet::path) : 0) | (userinfo ? bit(EncodeSet::userinfo) : 0) |
        (component ? bit(EncodeSet::component) : 0) | (form ? bit(EncodeSet::form) : 0));
  }
  return sets;
}();

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return (kSets[byte] & bit(set)) != 0; }

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out += static_cast<char>(byte);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  // High nibble, then low, in uppercase: 0x20 gives "%20", 0xE9 gives "%E9".
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  std::size_t run = 0;  // start of the bytes not yet appended, all outside the set
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!in_encode_set(byte, set)) continue;
    // With the query set, "a b" appends "a", then "%20", and the loop's end appends "b".
    out.append(bytes.substr(run, i - run));
    append_encoded(out, byte, set);
    run = i + 1;
  }
  out.append(bytes.substr(run));
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
    // A '%' needs two more characters: "%4" at the end, or "%zz", is copied one character at a
    // time.
    if (text[i] == '%' && i + 2 < text.size()) {
      high = hex_value(text[i + 1]);
      low = hex_value(text[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      // "%41" gives "A". The decoded byte is not decoded again, so "%2541" gives "%41".
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace orvane::url::detail
