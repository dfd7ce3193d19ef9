/*
 * Softens an RGBA bitmap with three box passes of the same odd side. box_blur checks the input,
 * allocates two output bitmaps and one sum buffer once, and bounces between them: image to first,
 * first to second, second back to first, with the sums reused by each pass. Each box_pass sums
 * horizontally into the sums and then vertically from the sums into its output, clamping
 * coordinates so edge pixels repeat past the border.
 */
#include "desktop/native/box_blur.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace orvane::native {
namespace {

// One k x k box pass from `in` to `out` (same size): a horizontal running sum into `sums`,
// then a vertical running sum over those, divided by k x k with rounding.
void box_pass(const surface::Bitmap& in, surface::Bitmap& out, int k,
              std::vector<std::uint32_t>& sums) {
  // r is half the odd side, so the window −r..r is exactly k wide: k = 5 gives r = 2.
  const int w = in.width, h = in.height, r = k / 2;
  auto clamp_x = [w](int x) { return x < 0 ? 0 : (x >= w ? w - 1 : x); };
  auto clamp_y = [h](int y) { return y < 0 ? 0 : (y >= h ? h - 1 : y); };
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = in.rgba.data() + static_cast<std::size_t>(y) * w * 4;
    // The sums keep the bitmap's layout, one counter per channel byte.
    std::uint32_t* sum_row = sums.data() + static_cast<std::size_t>(y) * w * 4;
    for (int c = 0; c < 4; ++c) {
      std::uint32_t sum = 0;
      // Seeds the window for x = 0; columns left of the edge clamp to column 0, so with r = 2
      // column 0 counts three times.
      for (int i = -r; i <= r; ++i) sum += row[clamp_x(i) * 4 + c];
      for (int x = 0; x < w; ++x) {
        sum_row[x * 4 + c] = sum;
        // Sliding one step adds the column entering at x + r + 1 and drops the one leaving at x −
        // r, two updates per pixel whatever k is.
        sum += row[clamp_x(x + r + 1) * 4 + c];
        sum -= row[clamp_x(x - r) * 4 + c];
      }
    }
  }
  const std::uint32_t area = static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(k);
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  // Walks every byte column of a row, so the four channels stay apart in the vertical sums.
  for (std::size_t column = 0; column < stride; ++column) {
    std::uint32_t sum = 0;
    for (int i = -r; i <= r; ++i) sum += sums[clamp_y(i) * stride + column];
    for (int y = 0; y < h; ++y) {
      // Adding half the area rounds to nearest: a sum of 37 over area 25 gives (37 + 12) / 25 = 1.
      out.rgba[y * stride + column] = static_cast<std::uint8_t>((sum + area / 2) / area);
      sum += sums[clamp_y(y + r + 1) * stride + column];
      sum -= sums[clamp_y(y - r) * stride + column];
    }
  }
}

}  // namespace

// The | 1 sets the low bit to make the side odd: at 3, ceil(13.2) = 14 becomes 15.
int blur_kernel_side(double scale) { return static_cast<int>(std::ceil(scale * 4.4)) | 1; }

std::optional<surface::Bitmap> box_blur(const surface::Bitmap& image, int kernel_side) {
  // An even side is refused because box_pass's window −k/2..k/2 would be one wider than k; the
  // buffer must hold exactly height rows.
  if (image.width <= 0 || image.height <= 0 || kernel_side < 1 || kernel_side % 2 == 0 ||
      image.rgba.size() != image.row_bytes() * static_cast<std::size_t>(image.height)) {
    return std::nullopt;
  }
  try {
    surface::Bitmap first{image.width, image.height, std::vector<std::uint8_t>(image.rgba.size())};
    surface::Bitmap second{image.width, image.height, std::vector<std::uint8_t>(image.rgba.size())};
    std::vector<std::uint32_t> sums(image.rgba.size());
    box_pass(image, first, kernel_side, sums);
    box_pass(first, second, kernel_side, sums);
    // The third pass writes back into first, whose second-pass contents are no longer needed.
    box_pass(second, first, kernel_side, sums);
    return first;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace orvane::native
