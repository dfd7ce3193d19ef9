#include "decoder-service/unfilter.h"

#include <cstdlib>

namespace orvane::decoder_service {
namespace {

constexpr std::size_t kPixelBytes = 4;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The predictor nearest to left + up - up_left, ties going to left, then up. Written without
// branches: on noisy images the choice is unpredictable and mispredictions dominate.
std::uint8_t paeth(int left, int up, int up_left) {
  const int to_left = std::abs(up - up_left);
  const int to_up = std::abs(left - up_left);
  const int to_up_left = std::abs(left + up - 2 * up_left);
  int nearest = left;
  int distance = to_left;
  nearest = to_up < distance ? up : nearest;
  distance = to_up < distance ? to_up : distance;
  nearest = to_up_left < distance ? up_left : nearest;
  return static_cast<std::uint8_t>(nearest);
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

Image unfilter(FilteredRows rows) {
  const std::size_t length = rows.row_length - 1;
  const std::vector<std::uint8_t> zero_row(length);
  std::uint8_t* data = rows.bytes.data();
  const std::uint8_t* prior = zero_row.data();
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    // Row y's output starts y + 1 bytes before its input: every byte is read before the write
    // that lands on it, and the row above (already moved) is never overwritten.
    const std::uint8_t* in = data + y * rows.row_length;
    std::uint8_t* out = data + y * length;
    unfilter_row(in[0], in + 1, prior, out, length);
    prior = out;
  }
  rows.bytes.resize(length * rows.height);
  return Image{rows.width, rows.height, std::move(rows.bytes)};
}

}  // namespace orvane::decoder_service
