// The decode proper, after the rules and the gate: the complete-stream check, unfiltering,
// premultiplying and scaling.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "decoder-service/image.h"

namespace orvane::decoder_service {

// Straight RGBA of a file that passed ov_creative_validate_png with this width and height;
// nothing when the complete-stream check fails.
std::optional<Image> decode_rgba(std::span<const std::uint8_t> png, std::uint32_t width,
                                 std::uint32_t height);

// The premultiplied thumbnail of at most `max_side` pixels a side; nothing on any failure.
std::optional<Image> decode_thumbnail(std::span<const std::uint8_t> png, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t max_side);

}  // namespace orvane::decoder_service
