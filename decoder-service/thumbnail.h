// The thumbnail ArtDecoder returns: premultiplied RGBA, at most `max_side` pixels a side,
// never upscaled, reduced with an area-average filter in premultiplied space (so colour from
// transparent pixels does not bleed into the result).
#pragma once

#include <cstdint>

#include "decoder-service/image.h"
#include "decoder-service/thumbnail_size.h"

namespace orvane::decoder_service {

// Multiplies R, G and B by A / 255, rounding to the nearest value.
void premultiply(Image& image);

// Area average of a premultiplied image to the given size (no larger than the image).
Image area_average(const Image& premultiplied, std::uint32_t width, std::uint32_t height);

// Premultiplies a straight RGBA image and reduces it to its thumbnail size.
Image make_thumbnail(Image straight, std::uint32_t max_side);

}  // namespace orvane::decoder_service
