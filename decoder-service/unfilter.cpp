#include "decoder-service/unfilter.h"

#include <cstdlib>

namespace orvane::decoder_service {
namespace {

constexpr std::size_t kPixelBytes = 4;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

std::uint8_t paeth(int left, int up, int up_left) {
  const int estimate = left + up - up_left;
  const int to_left = std::abs(estimate - left);
  const int to_up = std::abs(estimate - up);
  const int to_up_left = std::abs(estimate - up_left);
  if (to_left <= to_up && to_left <= to_up_left) return static_cast<std::uint8_t>(left);
  if (to_up <= to_up_left) return static_cast<std::uint8_t>(up);
  return static_cast<std::uint8_t>(up_left);
}

// `prior` is the previous unfiltered row, all zero above the first row.
void unfilter_row(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior,
                  std::uint8_t* out, std::size_t length) {
  switch (filter) {
    case kNone:
      for (std::size_t i = 0; i < length; ++i) out[i] = in[i];
      break;
    case kSub:
      for (std::size_t i = 0; i < kPixelBytes; ++i) out[i] = in[i];
      for (std::size_t i = kPixelBytes; i < length; ++i) out[i] = in[i] + out[i - kPixelBytes];
      break;
    case kUp:
      for (std::size_t i = 0; i < length; ++i) out[i] = in[i] + prior[i];
      break;
    case kAverage:
      for (std::size_t i = 0; i < kPixelBytes; ++i) out[i] = in[i] + (prior[i] >> 1);
      for (std::size_t i = kPixelBytes; i < length; ++i) {
        out[i] = in[i] + ((out[i - kPixelBytes] + prior[i]) >> 1);
      }
      break;
    default:  // kPaeth; other values were refused by the complete-stream check
      for (std::size_t i = 0; i < kPixelBytes; ++i) out[i] = in[i] + prior[i];
      for (std::size_t i = kPixelBytes; i < length; ++i) {
        out[i] = in[i] + paeth(out[i - kPixelBytes], prior[i], prior[i - kPixelBytes]);
      }
      break;
  }
}

}  // namespace

Image unfilter(const FilteredRows& rows) {
  const std::size_t length = rows.row_length - 1;
  Image image{rows.width, rows.height, std::vector<std::uint8_t>(length * rows.height)};
  const std::vector<std::uint8_t> zero_row(length);
  const std::uint8_t* prior = zero_row.data();
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    const std::uint8_t* in = rows.bytes.get() + y * rows.row_length;
    std::uint8_t* out = image.pixels.data() + y * length;
    unfilter_row(in[0], in + 1, prior, out, length);
    prior = out;
  }
  return image;
}

}  // namespace orvane::decoder_service
