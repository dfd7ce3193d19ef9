/*
 * Makes the thumbnail by premultiplying alpha and then, if the size changes, area-averaging in two
 * passes. axis_footprints computes, once per axis, the source pixels each target pixel covers and
 * the share of each. area_average narrows one source row at a time to the target width with the
 * horizontal taps, then sums the narrowed rows with the vertical taps into each target row.
 */
#include "decoder-service/thumbnail.h"

#include <algorithm>

namespace orvane::decoder_service {
namespace {

constexpr std::size_t kChannels = 4;

// The source pixels one target pixel covers along one axis, with the share of each.
struct Tap {
  std::uint32_t source;
  float weight;
};
struct Footprint {
  std::size_t first_tap;
  std::size_t tap_count;
};
struct Axis {
  std::vector<Tap> taps;
  std::vector<Footprint> footprints;
};

// The weights of each target pixel sum to 1. Example: source 5, target 2, scale 2.5. Target 0
// covers [0, 2.5): pixels 0 and 1 at 0.4 and pixel 2 at 0.2. Target 1 covers [2.5, 5): pixel 2 at
// 0.2 and pixels 3 and 4 at 0.4.
Axis axis_footprints(std::uint32_t source, std::uint32_t target) {
  Axis axis;
  const double scale = static_cast<double>(source) / target;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double start = i * scale;
    // Clamps rounding in (i + 1) * scale so the last span never passes the source.
    const double end = std::min<double>(source, (i + 1) * scale);
    const std::size_t first = axis.taps.size();
    for (auto j = static_cast<std::uint32_t>(start); j < end; ++j) {
      const double covered = std::min<double>(end, j + 1) - std::max<double>(start, j);
      if (covered > 0) axis.taps.push_back({j, static_cast<float>(covered / (end - start))});
    }
    axis.footprints.push_back({first, axis.taps.size() - first});
  }
  return axis;
}

}  // namespace

void premultiply(Image& image) {
  for (std::size_t i = 0; i < image.pixels.size(); i += kChannels) {
    const unsigned alpha = image.pixels[i + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      // Adding 128, then (p + (p >> 8)) >> 8, rounds p / 255: 255 × 255 + 128 = 65153, plus 254 is
      // 65407, and shifting gives 255.
      const unsigned product = image.pixels[i + c] * alpha + 128;
      image.pixels[i + c] = static_cast<std::uint8_t>((product + (product >> 8)) >> 8);
    }
  }
}

Image area_average(const Image& source, std::uint32_t width, std::uint32_t height) {
  const Axis across = axis_footprints(source.width, width);
  const Axis down = axis_footprints(source.height, height);
  const std::size_t row_values = std::size_t{width} * kChannels;

  // One source row reduced to the target width; a row on the border of two target rows is
  // reused rather than reduced twice. No image-sized intermediate: fresh memory costs more than
  // the arithmetic here.
  std::vector<float> narrowed(row_values);
  // No source row has index `height`, so this marks the buffer as empty.
  std::uint32_t narrowed_row = source.height;  // none yet
  auto narrow = [&](std::uint32_t y) {
    // Taps arrive in ascending order, so a row shared by two target rows is still the cached one.
    if (y == narrowed_row) return;
    const std::uint8_t* in = source.pixels.data() + std::size_t{y} * source.width * kChannels;
    for (std::uint32_t x = 0; x < width; ++x) {
      const Footprint& footprint = across.footprints[x];
      float sum[kChannels] = {};
      for (std::size_t t = 0; t < footprint.tap_count; ++t) {
        const Tap& tap = across.taps[footprint.first_tap + t];
        for (std::size_t c = 0; c < kChannels; ++c) {
          sum[c] += tap.weight * in[tap.source * kChannels + c];
        }
      }
      std::copy_n(sum, kChannels, narrowed.begin() + x * kChannels);
    }
    narrowed_row = y;
  };

  Image target{width, height, std::vector<std::uint8_t>(row_values * height)};
  std::vector<float> sum(row_values);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Footprint& footprint = down.footprints[y];
    for (std::size_t t = 0; t < footprint.tap_count; ++t) {
      const Tap& tap = down.taps[footprint.first_tap + t];
      narrow(tap.source);
      for (std::size_t i = 0; i < row_values; ++i) sum[i] += tap.weight * narrowed[i];
    }
    std::uint8_t* out = target.pixels.data() + y * row_values;
    for (std::size_t i = 0; i < row_values; ++i) {
      // The weights sum to 1, so a sum exceeds 255 only by float error, which the clamp removes.
      out[i] = static_cast<std::uint8_t>(std::min(255.0f, sum[i] + 0.5f));  // nearest byte
    }
  }
  return target;
}

Image make_thumbnail(Image straight, std::uint32_t max_side) {
  premultiply(straight);
  const auto [width, height] = thumbnail_size(straight.width, straight.height, max_side);
  // The size is unchanged, so the premultiplied image is already the thumbnail.
  if (width == straight.width && height == straight.height) return straight;
  return area_average(straight, width, height);
}

}  // namespace orvane::decoder_service
