/*
 * Converts between code-point strings and Punycode's ASCII digit strings. Both directions keep the
 * basic code points first. The remaining code points are coded as insertions, each a
 * variable-length base-36 number whose digit thresholds come from threshold() and whose bias
 * adapt() recomputes after every insertion. All arithmetic is checked against kMaxInt, and a
 * result that would overflow becomes nullopt instead.
 */
#include "platform/url/punycode.h"

#include <algorithm>
#include <cstdint>

namespace orvane::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint32_t kMaxInt = 0x7FFFFFFF;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias to the range kTMin..kTMax: with bias 72, k = 36 or 72 gives 1, and k = 108 gives
// 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

// Letters of either case map to 0..25 and digits map to 26..35. Any other character returns kBase,
// which the decoder rejects as a bad digit.
std::uint32_t digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return kBase;
}

char digit_char(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); }

}  // namespace

std::optional<std::u32string> punycode_decode(std::u32string_view input) {
  const std::size_t delimiter = input.rfind(U'-');
  const std::size_t basic = delimiter == std::u32string_view::npos ? 0 : delimiter;
  std::u32string output(input.substr(0, basic));
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  for (std::size_t in = basic > 0 ? basic + 1 : 0; in < input.size();) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const std::uint32_t digit = digit_value(input[in++]);
      // The division form checks that i + digit * w stays within kMaxInt without computing a
      // product that could overflow.
      if (digit >= kBase || digit > (kMaxInt - i) / w) return std::nullopt;
      i += digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // An insertion can go before any existing code point or after the last one, so there are size
    // + 1 positions.
    const auto count = static_cast<std::uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, count, old_i == 0);
    if (i / count > kMaxInt - n) return std::nullopt;
    n += i / count;
    i %= count;
    if (n > 0x10FFFF) return std::nullopt;
    output.insert(output.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return output;
}

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string output;
  for (char32_t c : input) {
    if (c < 0x80) output += static_cast<char>(c);
  }
  const auto basic = static_cast<std::uint32_t>(output.size());
  if (basic > 0) output += '-';
  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  for (std::uint32_t handled = basic; handled < input.size();) {
    std::uint32_t m = kMaxInt;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // Raising n to m skips (m - n) * (handled + 1) states; the check keeps delta within kMaxInt
    // before adding them.
    if (delta > kMaxInt || m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n && ++delta > kMaxInt) return std::nullopt;
      if (c != n) continue;
      std::uint32_t q = delta;
      // Worked through for "bücher": the basic part is "bcher" and ü is 252, so delta is (252 -
      // 128) * 6 + 1 = 745. With bias 72 the digits are 1 + 744 % 35 = 10 'k', then 1 + 20 % 35 =
      // 21 'v', then 0 'a' once the threshold reaches 26, giving "bcher-kva".
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        output += digit_char(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      output += digit_char(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

}  // namespace orvane::url::detail
