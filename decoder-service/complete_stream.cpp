#include "decoder-service/complete_stream.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>

#include "decoder-service/png_rules.h"

namespace orvane::decoder_service {
namespace {

constexpr std::size_t kFirstChunk = 33;
constexpr std::size_t kChunkOverhead = 12;
constexpr std::uint64_t kMaxIdatTotal = 2'000'000;

struct Chunk {
  const std::uint8_t* type;
  const std::uint8_t* data;
  std::uint32_t length;
};

// Calls `visit` for each chunk from the first after IHDR up to and including IEND; false when a
// chunk does not fit in the file.
template <typename Visit>
bool walk_chunks(const std::uint8_t* bytes, std::size_t length, Visit&& visit) {
  std::size_t offset = kFirstChunk;
  while (offset < length) {
    const std::size_t remaining = length - offset;
    if (remaining < kChunkOverhead) return false;
    const std::uint32_t data_length = ov_creative_read_u32(bytes + offset);
    if (data_length > remaining - kChunkOverhead) return false;
    const Chunk chunk{bytes + offset + 4, bytes + offset + 8, data_length};
    if (!visit(chunk)) return false;
    if (std::memcmp(chunk.type, "IEND", 4) == 0) break;
    offset += data_length + kChunkOverhead;
  }
  return true;
}

bool is_idat(const Chunk& chunk) { return std::memcmp(chunk.type, "IDAT", 4) == 0; }

std::optional<std::uint64_t> idat_total(const std::uint8_t* bytes, std::size_t length) {
  std::uint64_t total = 0;
  const bool fits = walk_chunks(bytes, length, [&](const Chunk& chunk) {
    if (!is_idat(chunk)) return true;
    total += chunk.length;
    return chunk.length <= kMaxIdatTotal && total <= kMaxIdatTotal;
  });
  if (!fits) return std::nullopt;
  return total;
}

// Feeds the IDAT chunks in file order through one inflate; accepts only a stream that ends at
// the last byte of data with the output exactly full. Equivalent to inflating their
// concatenation in one finishing call, without copying them together first.
bool inflate_exactly(const std::uint8_t* bytes, std::size_t length, std::uint8_t* out,
                     std::size_t out_length) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(out_length);
  bool ended = false;
  const bool accepted = walk_chunks(bytes, length, [&](const Chunk& chunk) {
    if (!is_idat(chunk) || chunk.length == 0) return true;
    if (ended) return false;  // data after the end of the stream
    stream.next_in = const_cast<Bytef*>(chunk.data);
    stream.avail_in = chunk.length;
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended = true;
      return stream.avail_in == 0;
    }
    // Z_OK with input left means the output is full and the stream wants more room.
    return status == Z_OK && stream.avail_in == 0;
  });
  inflateEnd(&stream);
  return accepted && ended && stream.avail_out == 0;
}

bool row_filters_known(const std::uint8_t* rows, std::size_t row_length, std::uint32_t height) {
  for (std::uint32_t row = 0; row < height; ++row) {
    if (rows[row * row_length] > 4) return false;
  }
  return true;
}

}  // namespace

std::optional<FilteredRows> inflate_filtered_rows(const std::uint8_t* bytes, std::size_t length,
                                                  std::uint32_t width, std::uint32_t height) {
  if (bytes == nullptr || width == 0 || height == 0) return std::nullopt;
  const std::uint64_t row_length = 4 * std::uint64_t{width} + 1;
  std::uint64_t expected = 0;
  if (__builtin_mul_overflow(row_length, std::uint64_t{height}, &expected)) return std::nullopt;
  const auto total = idat_total(bytes, length);
  if (!total || *total == 0 || *total > std::numeric_limits<std::uint32_t>::max() ||
      expected > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  FilteredRows rows{{}, row_length, width, height};
  try {
    rows.bytes.resize(expected);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!inflate_exactly(bytes, length, rows.bytes.data(), expected)) return std::nullopt;
  if (!row_filters_known(rows.bytes.data(), row_length, height)) return std::nullopt;
  return rows;
}

}  // namespace orvane::decoder_service

extern "C" bool ov_creative_complete_zlib(const uint8_t* bytes, size_t length, uint32_t width,
                                          uint32_t height) {
  return orvane::decoder_service::inflate_filtered_rows(bytes, length, width, height).has_value();
}
