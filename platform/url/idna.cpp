/*
 * Converts a UTF-8 domain to its ASCII form in three passes: each code point is replaced according
 * to its table range, the result is NFC-normalised with ICU, and the text is split on dots. Labels
 * with the ACE prefix are Punycode-decoded back to Unicode. Every label is then validated: table
 * status, prefix, leading marks, NFC, joiners, and the bidi checks once any label holds
 * right-to-left characters. Non-ASCII labels are re-encoded with the prefix, and any failure along
 * the way yields nullopt.
 */
#include "platform/url/idna.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <ranges>
#include <vector>

#include "platform/runtime/utf8.h"
#include "platform/url/idna_table.h"
#include "platform/url/punycode.h"
#include "platform/url/utf8.h"

namespace orvane::url::detail {
namespace {

// upper_bound returns the first range that starts after c, so the range before it covers c; the
// table starts at 0, so stepping back never leaves it. With ranges starting at 0x41 and 0x5B, c =
// 0x42 finds 0x5B and steps back to 0x41.
const IdnaRange& range_of(char32_t c) {
  const auto after = std::ranges::upper_bound(kIdnaRanges, c, {}, &IdnaRange::first);
  return *(after - 1);
}

// Ignored code points are dropped, and each mapped one is replaced by its slice of the pool,
// written as UTF-8; the other statuses pass through unchanged.
std::string map_code_points(std::string_view domain) {
  std::string out;
  for (char32_t c : to_code_points(domain)) {
    const IdnaRange& range = range_of(c);
    switch (range.status) {
      case IdnaStatus::ignored:
        break;
      case IdnaStatus::mapped:
        for (char32_t m : kIdnaMappingPool.subspan(range.offset, range.length)) runtime::utf8_append(out, m);
        break;
      case IdnaStatus::valid:
      case IdnaStatus::deviation:
      case IdnaStatus::disallowed:  // kept here, refused by the label check
        runtime::utf8_append(out, c);
        break;
    }
  }
  return out;
}

// Null when ICU cannot supply its NFC instance, which makes to_nfc, and so the whole conversion,
// fail.
const icu::Normalizer2* nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  return U_SUCCESS(status) ? normalizer : nullptr;
}

std::optional<std::string> to_nfc(std::string_view utf8) {
  const icu::Normalizer2* normalizer = nfc();
  // ICU takes int32 lengths, so longer input is refused instead of being cut to fit.
  if (normalizer == nullptr || utf8.size() > INT32_MAX) return std::nullopt;
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(utf8.size()));
  UErrorCode status = U_ZERO_ERROR;
  normalizer->normalizeUTF8(0,
                            icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

// A label is in NFC when normalising its UTF-8 changes nothing; a failed normalisation counts as
// not NFC.
bool is_nfc(std::u32string_view label) {
  const std::string utf8 = to_utf8(label);
  const std::optional<std::string> normalized = to_nfc(utf8);
  return normalized && *normalized == utf8;
}

bool has_non_ascii(std::u32string_view label) {
  return std::ranges::any_of(label, [](char32_t c) { return c >= 0x80; });
}

UCharDirection direction(char32_t c) { return u_charDirection(static_cast<UChar32>(c)); }

bool is_rtl_class(UCharDirection d) {
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER;
}

// A Bidi domain name holds at least one character of class R, AL or AN.
bool is_bidi_domain(const std::vector<std::u32string>& labels) {
  return std::ranges::any_of(labels, [](const std::u32string& label) {
    return std::ranges::any_of(label, [](char32_t c) { return is_rtl_class(direction(c)); });
  });
}

// The Bidi Rule of RFC 5893, section 2.
bool satisfies_bidi_rule(std::u32string_view label) {
  // label is never empty here, because is_valid_label returns early on empty labels. The first
  // character decides the direction: R or AL make the label right-to-left, L makes it
  // left-to-right, and anything else fails.
  const UCharDirection first = direction(label.front());
  const bool rtl = first == U_RIGHT_TO_LEFT || first == U_RIGHT_TO_LEFT_ARABIC;
  if (!rtl && first != U_LEFT_TO_RIGHT) return false;
  bool has_en = false;
  bool has_an = false;
  UCharDirection last = first;  // the last character that is not NSM
  for (char32_t c : label) {
    const UCharDirection d = direction(c);
    switch (d) {
      case U_EUROPEAN_NUMBER:
        has_en = true;
        break;
      case U_ARABIC_NUMBER:
        // Arabic digits, like R and AL letters, are allowed only in a right-to-left label.
        if (!rtl) return false;
        has_an = true;
        break;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        if (!rtl) return false;
        break;
      case U_LEFT_TO_RIGHT:
        if (rtl) return false;
        break;
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR:
      case U_OTHER_NEUTRAL:
      case U_BOUNDARY_NEUTRAL:
      case U_DIR_NON_SPACING_MARK:
        break;
      default:
        return false;
    }
    // Non-spacing marks do not update the end, so a label that ends in a letter followed by marks
    // is judged by that letter.
    if (d != U_DIR_NON_SPACING_MARK) last = d;
  }
  if (rtl) {
    const bool good_end = last == U_RIGHT_TO_LEFT || last == U_RIGHT_TO_LEFT_ARABIC ||
                          last == U_EUROPEAN_NUMBER || last == U_ARABIC_NUMBER;
    // A right-to-left label must end in R, AL, EN or AN and may not mix European and Arabic
    // digits.
    return good_end && !(has_en && has_an);
  }
  return last == U_LEFT_TO_RIGHT || last == U_EUROPEAN_NUMBER;
}

int joining_type(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
}

constexpr std::uint8_t kViramaClass = 9;

// The CONTEXTJ rules of RFC 5892, appendix A.1 and A.2.
bool satisfies_joiner_rules(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    // Only ZWNJ (U+200C) and ZWJ (U+200D) are checked; either one is accepted right after a
    // character of combining class 9.
    if (c != 0x200C && c != 0x200D) continue;
    if (i > 0 && u_getCombiningClass(static_cast<UChar32>(label[i - 1])) == kViramaClass) continue;
    // Without that preceding character, a ZWJ has no other accepted context.
    if (c == 0x200D) return false;
    // ZWNJ: (L or D) T* ZWNJ T* (R or D).
    std::size_t before = i;
    while (before > 0 && joining_type(label[before - 1]) == U_JT_TRANSPARENT) --before;
    std::size_t after = i + 1;
    while (after < label.size() && joining_type(label[after]) == U_JT_TRANSPARENT) ++after;
    // Transparent characters are skipped on both sides; a ZWNJ with nothing but transparent
    // characters before or after it has no joining neighbour and fails.
    if (before == 0 || after == label.size()) return false;
    const int left = joining_type(label[before - 1]);
    const int right = joining_type(label[after]);
    if (left != U_JT_LEFT_JOINING && left != U_JT_DUAL_JOINING) return false;
    if (right != U_JT_RIGHT_JOINING && right != U_JT_DUAL_JOINING) return false;
  }
  return true;
}

bool starts_with_ace_prefix(std::u32string_view label) { return label.starts_with(U"xn--"); }

// The validity criteria for one label, with the URL Standard's options.
bool is_valid_label(std::u32string_view label, bool bidi_domain) {
  // Empty labels, such as the one between two dots, are accepted here and joined back as they are.
  if (label.empty()) return true;
  const bool statuses_ok = std::ranges::all_of(label, [](char32_t c) {
    const IdnaStatus s = range_of(c).status;
    return s == IdnaStatus::valid || s == IdnaStatus::deviation;
  });
  // Mapping happened before the split, so a dot can only appear here through Punycode decoding. A
  // label still starting with the prefix likewise comes from decoding, because every ASCII label
  // with the prefix was replaced.
  if (!statuses_ok || starts_with_ace_prefix(label) || label.find(U'.') != label.npos) {
    return false;
  }
  // A label may not begin with a combining mark (general category M).
  if ((U_GET_GC_MASK(static_cast<UChar32>(label.front())) & U_GC_M_MASK) != 0) return false;
  if (!is_nfc(label)) return false;
  if (!satisfies_joiner_rules(label)) return false;
  return !bidi_domain || satisfies_bidi_rule(label);
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  // NFC runs on the mapped text, so sequences produced by mapping are composed before the labels
  // are split and checked.
  const std::optional<std::string> normalized = to_nfc(map_code_points(domain));
  if (!normalized) return std::nullopt;

  std::vector<std::u32string> labels;
  for (auto part : std::views::split(std::string_view(*normalized), '.')) {
    labels.push_back(to_code_points(std::string_view(part.begin(), part.end())));
  }
  for (std::u32string& label : labels) {
    if (!starts_with_ace_prefix(label)) continue;
    if (has_non_ascii(label)) return std::nullopt;
    std::optional<std::u32string> decoded = punycode_decode(std::u32string_view(label).substr(4));
    // The decoded label must be non-empty and must hold non-ASCII: "xn--" alone decodes to nothing
    // and fails, and so does Punycode that decodes to plain ASCII.
    if (!decoded || decoded->empty() || !has_non_ascii(*decoded)) return std::nullopt;
    label = std::move(*decoded);
  }
  // Computed once over all labels after decoding, so right-to-left characters inside ACE labels
  // also turn on the bidi check for every label.
  const bool bidi_domain = is_bidi_domain(labels);

  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::u32string& label = labels[i];
    if (!is_valid_label(label, bidi_domain)) return std::nullopt;
    if (i > 0) out += '.';
    // Decoded ACE labels hold non-ASCII, so they take the Punycode branch and are re-encoded
    // instead of being copied.
    if (!has_non_ascii(label)) {
      out += to_utf8(label);
      continue;
    }
    const std::optional<std::string> encoded = punycode_encode(label);
    if (!encoded) return std::nullopt;
    out += "xn--";
    out += *encoded;
  }
  return out;
}

}  // namespace orvane::url::detail
