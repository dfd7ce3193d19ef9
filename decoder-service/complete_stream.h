// The complete-stream check: the IDAT data of an accepted file is one zlib stream that inflates
// to exactly the image's filtered rows. Only ArtDecoder inflates; the client never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::decoder_service {

// The inflated image data: `height` rows of `row_length` bytes, each a filter byte (0 to 4)
// followed by 4 bytes a pixel.
struct FilteredRows {
  std::vector<std::uint8_t> bytes;
  std::size_t row_length = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Inflates the IDAT chunks of a file that passed ov_creative_validate_png, with the width and
// height it gave; nothing when any check of the complete-stream rules fails.
std::optional<FilteredRows> inflate_filtered_rows(const std::uint8_t* bytes, std::size_t length,
                                                  std::uint32_t width, std::uint32_t height);

}  // namespace orvane::decoder_service

extern "C" bool ov_creative_complete_zlib(const uint8_t* bytes, size_t length, uint32_t width,
                                          uint32_t height);
