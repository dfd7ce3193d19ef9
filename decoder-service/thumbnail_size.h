// The size of the thumbnail of a width x height image: shared by ArtDecoder, which makes it,
// and the decode client, which refuses a reply of any other size.
#pragma once

#include <cstdint>
#include <utility>

namespace orvane::decoder_service {

// Each side max(1, round(side x s)) with s = min(1, max_side / max(width, height)).
std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t max_side);

}  // namespace orvane::decoder_service
