/*
 * Decodes UTF-8 one well-formed sequence, or one maximal ill-formed subpart, at a time.
 * Validating, replacing, counting and cutting are each a loop over utf8_decode_first. A lead-byte
 * table (lead_of) gives the continuation count, the first continuation's allowed range and the
 * lead's payload bits. utf8_append encodes, and supplies the bytes of U+FFFD.
 */
#include "platform/runtime/utf8.h"

#include <cstdint>

namespace orvane::runtime {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Range {
  std::uint8_t low;
  std::uint8_t high;
};

// The well-formed sequences by lead byte: how many continuation bytes follow, and the allowed
// range of the first one (the others are always 80..BF). Excludes overlongs and surrogates.
struct Lead {
  int continuations;
  Range first;
  char32_t bits;
};

// Bytes 80..BF, C0, C1 and F5..FF start no sequence. E0 and F0 narrow the first continuation to
// exclude overlongs, ED to exclude surrogates, and F4 to stay at or below U+10FFFF.
bool lead_of(std::uint8_t byte, Lead& lead) {
  if (byte >= 0xC2 && byte <= 0xDF)
    lead = {1, {0x80, 0xBF}, char32_t(byte & 0x1F)};
  else if (byte == 0xE0)
    lead = {2, {0xA0, 0xBF}, char32_t(byte & 0x0F)};
  else if (byte == 0xED)
    lead = {2, {0x80, 0x9F}, char32_t(byte & 0x0F)};
  else if (byte >= 0xE1 && byte <= 0xEF)
    lead = {2, {0x80, 0xBF}, char32_t(byte & 0x0F)};
  else if (byte == 0xF0)
    lead = {3, {0x90, 0xBF}, char32_t(byte & 0x07)};
  else if (byte == 0xF4)
    lead = {3, {0x80, 0x8F}, char32_t(byte & 0x07)};
  else if (byte >= 0xF1 && byte <= 0xF3)
    lead = {3, {0x80, 0xBF}, char32_t(byte & 0x07)};
  else
    return false;
  return true;
}

}  // namespace

Utf8Step utf8_decode_first(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (byte(0) < 0x80) return {char32_t(byte(0)), 1, true};
  Lead lead;
  if (!lead_of(byte(0), lead)) return {kReplacement, 1, false};
  char32_t scalar = lead.bits;
  for (int k = 1; k <= lead.continuations; ++k) {
    const Range allowed = k == 1 ? lead.first : Range{0x80, 0xBF};
    const std::size_t i = static_cast<std::size_t>(k);
    // On failure the length is i: the lead plus the continuations accepted so far, so the
    // offending byte is read again as a lead. E0 41 gives length 1, then 'A'. Running out of bytes
    // ends here too, so the length never passes the input size.
    if (i >= bytes.size() || byte(i) < allowed.low || byte(i) > allowed.high) {
      return {kReplacement, i, false};
    }
    // Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    scalar = scalar << 6 | (byte(i) & 0x3F);
  }
  return {scalar, static_cast<std::size_t>(lead.continuations) + 1, true};
}

bool utf8_is_valid(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Step step = utf8_decode_first(bytes);
    if (!step.valid) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

std::string utf8_replace_invalid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Step step = utf8_decode_first(bytes);
    if (step.valid)
      out.append(bytes.substr(0, step.length));
    else
      utf8_append(out, kReplacement);
    bytes.remove_prefix(step.length);
  }
  return out;
}

std::size_t utf8_scalar_count(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(utf8_decode_first(text).length);
    ++count;
  }
  return count;
}

std::string_view utf8_cut(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // A count of 0 gives an empty prefix; a count above the number of scalars gives the whole text.
  for (std::size_t n = 0; n < count && end < text.size(); ++n) {
    end += utf8_decode_first(text.substr(end)).length;
  }
  return text.substr(0, end);
}

bool utf8_append(std::string& out, char32_t scalar) {
  if ((scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF) return false;
  const auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
  if (scalar < 0x80) {
    put(scalar);
  } else if (scalar < 0x800) {
    put(0xC0 | scalar >> 6);
    put(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    put(0xE0 | scalar >> 12);
    put(0x80 | (scalar >> 6 & 0x3F));
    put(0x80 | (scalar & 0x3F));
  } else {
    put(0xF0 | scalar >> 18);
    put(0x80 | (scalar >> 12 & 0x3F));
    put(0x80 | (scalar >> 6 & 0x3F));
    put(0x80 | (scalar & 0x3F));
  }
  return true;
}

}  // namespace orvane::runtime
