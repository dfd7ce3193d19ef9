// A small PNG writer for tests, fuzz seeds and benchmarks: builds files chunk by chunk so that
// cases can break exactly one rule, and encodes images with chosen row filters and IDAT splits.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "decoder-service/image.h"

namespace orvane::decoder_service::testing {

using Bytes = std::vector<std::uint8_t>;

struct Ihdr {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bit_depth = 8;
  std::uint8_t colour_type = 6;
  std::uint8_t interlace = 0;
};

Bytes signature();
// Length, type, data and the CRC-32 of type and data.
Bytes chunk(std::string_view type, std::span<const std::uint8_t> data);
Bytes ihdr(const Ihdr& header);
Bytes iend();
Bytes concat(std::initializer_list<std::span<const std::uint8_t>> parts);

// The zlib stream of `raw` (a header, deflate data, the Adler-32 trailer).
Bytes zlib_compress(std::span<const std::uint8_t> raw, int level = 6);

// A zlib stream of stored (uncompressed) blocks, with `empty_blocks` empty stored blocks in
// front: 5 bytes each, for files of an exact size.
Bytes zlib_stored(std::span<const std::uint8_t> raw, std::size_t empty_blocks = 0);

// Filtered scanlines of a straight RGBA image; row y uses filters[y % filters.size()].
Bytes filter_rows(const Image& image, std::span<const std::uint8_t> filters);

struct Encoding {
  std::vector<std::uint8_t> filters = {0};
  std::size_t idat_size = 0;  // split the stream into IDAT chunks of this size (0: one chunk)
  int level = 6;
};

// A complete acceptable file: signature, IHDR, the IDAT chunks and IEND.
Bytes encode_png(const Image& image, const Encoding& encoding = {});
// Signature, IHDR and the stream split into IDAT chunks, then IEND.
Bytes png_with_stream(std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> stream, std::size_t idat_size = 0);

// Deterministic pseudo-random straight RGBA (alpha varies too).
Image random_image(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
Image solid_image(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b, std::uint8_t a);

}  // namespace orvane::decoder_service::testing
