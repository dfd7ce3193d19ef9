/*
 * Builds PNG files byte by byte for tests: chunk framing with big-endian lengths and a zlib
 * CRC-32, IHDR and IEND chunks, zlib streams either compressed by zlib or written as stored
 * blocks, and RGBA scanlines run through the PNG row filters. encode_png chains filter_rows,
 * zlib_compress and png_with_stream. The lower-level pieces stay public so that a test can
 * assemble a file that breaks exactly one rule. A zlib failure aborts the process instead of
 * returning an error.
 */
#include "decoder-service/test_support/png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace orvane::decoder_service::testing {
namespace {

// Writes most significant byte first: i = 0 shifts by 24, so 0x01020304 lands as 01 02 03 04.
void put_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void append_u32(Bytes& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  put_u32(out.data() + out.size() - 4, value);
}

// Predicts from the neighbour nearest to left + up - up_left, with ties going to left and then to
// up. For example, left 10, up 20 and up_left 15 give an estimate of 15 and distances 5, 5 and 0,
// so up_left wins.
std::uint8_t paeth(int left, int up, int up_left) {
  const int estimate = left + up - up_left;
  const int a = std::abs(estimate - left), b = std::abs(estimate - up),
            c = std::abs(estimate - up_left);
  if (a <= b && a <= c) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(b <= c ? up : up_left);
}

}  // namespace

Bytes signature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

// The output is 12 bytes longer than the data. Exactly four bytes of `type` are copied, so it must
// be at least that long. The CRC covers the type and the data but not the length.
Bytes chunk(std::string_view type, std::span<const std::uint8_t> data) {
  Bytes out(12 + data.size());
  put_u32(out.data(), static_cast<std::uint32_t>(data.size()));
  std::memcpy(out.data() + 4, type.data(), 4);
  // memcpy must not receive a null pointer even for zero bytes, and an empty span may hold one.
  if (!data.empty()) std::memcpy(out.data() + 8, data.data(), data.size());
  put_u32(out.data() + 8 + data.size(),
          static_cast<std::uint32_t>(crc32_z(0, out.data() + 4, data.size() + 4)));
  return out;
}

Bytes ihdr(const Ihdr& header) {
  // The 13 IHDR bytes are width, height, bit depth, colour type, two zero method bytes and
  // interlace. Only the zeros here are fixed.
  std::uint8_t data[13] = {
      0, 0, 0, 0, 0, 0, 0, 0, header.bit_depth, header.colour_type, 0, 0, header.interlace};
  put_u32(data, header.width);
  put_u32(data + 4, header.height);
  return chunk("IHDR", data);
}

Bytes iend() { return chunk("IEND", {}); }

Bytes concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  for (auto part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes zlib_compress(std::span<const std::uint8_t> raw, int level) {
  // compressBound gives the largest size the stream can reach, and `length` comes back as the real
  // size for the resize below.
  uLongf length = compressBound(raw.size());
  Bytes out(length);
  if (compress2(out.data(), &length, raw.data(), raw.size(), level) != Z_OK) std::abort();
  out.resize(length);
  return out;
}

// The do-while emits at least one block, so an empty `raw` still ends in one final empty stored
// block. Each block is a final-flag byte, its length low byte first, and that length's ones'
// complement. For example, 70000 bytes become a 65535-byte block followed by a final 4465-byte
// block.
Bytes zlib_stored(std::span<const std::uint8_t> raw, std::size_t empty_blocks) {
  constexpr std::size_t kMaxStored = 65535;
  Bytes out = {0x78, 0x01};
  for (std::size_t i = 0; i < empty_blocks; ++i)
    out.insert(out.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min(kMaxStored, raw.size() - offset);
    const bool last = offset + length == raw.size();
    const auto len = static_cast<std::uint16_t>(length);
    out.insert(out.end(), {static_cast<std::uint8_t>(last ? 1 : 0), static_cast<std::uint8_t>(len),
                           static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(~len),
                           static_cast<std::uint8_t>(~len >> 8)});
    out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
    offset += length;
  } while (offset < raw.size());
  // The Adler-32 of the uncompressed bytes, seeded with 1, closes the stream big-endian.
  append_u32(out, static_cast<std::uint32_t>(adler32_z(1, raw.data(), raw.size())));
  return out;
}

// Each row gets its filter byte followed by one difference per byte, and the subtraction wraps mod
// 256. Row 0 predicts from a zero row, and the first pixel of a row predicts from zero left and
// up-left. A filter value outside 1 to 4 takes the default branch and leaves the bytes as they
// are.
Bytes filter_rows(const Image& image, std::span<const std::uint8_t> filters) {
  const std::size_t stride = std::size_t{image.width} * 4;
  const Bytes zero(stride);
  Bytes out;
  out.reserve((stride + 1) * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels.data() + y * stride;
    const std::uint8_t* prior = y == 0 ? zero.data() : row - stride;
    const std::uint8_t filter = filters[y % filters.size()];
    out.push_back(filter);
    for (std::size_t i = 0; i < stride; ++i) {
      const int left = i >= 4 ? row[i - 4] : 0;
      const int up_left = i >= 4 ? prior[i - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 1:
          predicted = left;
          break;
        case 2:
          predicted = prior[i];
          break;
        case 3:
          // Integer division floors, so left 3 and up 4 predict 3.
          predicted = (left + prior[i]) / 2;
          break;
        case 4:
          predicted = paeth(left, prior[i], up_left);
          break;
        default:
          break;
      }
      out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
    }
  }
  return out;
}

// With `idat_size` 0 the step is the whole stream. The do-while still writes one IDAT when the
// stream is empty. A 1000-byte stream with step 400 gives chunks of 400, 400 and 200. IHDR takes
// the Ihdr defaults apart from the size.
Bytes png_with_stream(std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> stream, std::size_t idat_size) {
  Bytes out = concat({signature(), ihdr({.width = width, .height = height})});
  const std::size_t step = idat_size == 0 ? stream.size() : idat_size;
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min(step, stream.size() - offset);
    const Bytes idat = chunk("IDAT", stream.subspan(offset, length));
    out.insert(out.end(), idat.begin(), idat.end());
    offset += length;
  } while (offset < stream.size());
  const Bytes end = iend();
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

Bytes encode_png(const Image& image, const Encoding& encoding) {
  const Bytes stream = zlib_compress(filter_rows(image, encoding.filters), encoding.level);
  return png_with_stream(image.width, image.height, stream, encoding.idat_size);
}

Image random_image(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::mt19937 generator(seed);
  Image image{width, height, Bytes(std::size_t{width} * height * 4)};
  // Each byte is the low eight bits of one generator output, so a seed always gives the same
  // image.
  for (auto& byte : image.pixels) byte = static_cast<std::uint8_t>(generator());
  return image;
}

Image solid_image(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b, std::uint8_t a) {
  Image image{width, height, {}};
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    image.pixels.insert(image.pixels.end(), {r, g, b, a});
  return image;
}

}  // namespace orvane::decoder_service::testing
