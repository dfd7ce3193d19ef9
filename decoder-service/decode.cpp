/*
 * Chains the decode stages: inflate_filtered_rows checks and inflates the IDAT stream, unfilter
 * makes straight RGBA of the rows, and make_thumbnail builds the thumbnail from that. Any failed
 * stage, or a std::bad_alloc, gives an empty optional.
 */
#include "decoder-service/decode.h"

#include <new>

#include "decoder-service/complete_stream.h"
#include "decoder-service/thumbnail.h"
#include "decoder-service/unfilter.h"

namespace orvane::decoder_service {

std::optional<Image> decode_rgba(std::span<const std::uint8_t> png, std::uint32_t width,
                                 std::uint32_t height) {
  try {
    auto rows = inflate_filtered_rows(png.data(), png.size(), width, height);
    if (!rows) return std::nullopt;
    return unfilter(std::move(*rows));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<Image> decode_thumbnail(std::span<const std::uint8_t> png, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t max_side) {
  // decode_rgba already catches its own bad_alloc, so the try below covers only the scaling.
  auto straight = decode_rgba(png, width, height);
  if (!straight) return std::nullopt;
  try {
    return make_thumbnail(std::move(*straight), max_side);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace orvane::decoder_service
