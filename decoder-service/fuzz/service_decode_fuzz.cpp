// The whole decode ArtDecoder runs on a request: rules, complete-stream check, unfiltering,
// premultiplying and scaling. The custom mutator repairs the signature, IHDR and every CRC, and
// sometimes re-deflates mutated rows of exactly the right size, so that inputs get past the
// rules into inflate and the unfilter instead of dying at the first CRC.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "decoder-service/decode.h"
#include "decoder-service/png_rules.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t kFirstChunk = 33;

void put_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void append_chunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t length) {
  const std::size_t start = out.size();
  out.resize(start + 12 + length);
  put_u32(out.data() + start, static_cast<std::uint32_t>(length));
  std::memcpy(out.data() + start + 4, type, 4);
  if (length != 0) std::memcpy(out.data() + start + 8, data, length);
  put_u32(out.data() + start + 8 + length, ov_creative_crc32(out.data() + start + 4, length + 4));
}

// Keeps the header acceptable and small, and recomputes the CRC of every chunk that fits.
void repair(std::uint8_t* data, std::size_t size) {
  if (size < kFirstChunk) return;
  std::memcpy(data, kSignature, 8);
  put_u32(data + 8, 13);
  std::memcpy(data + 12, "IHDR", 4);
  put_u32(data + 16, 1 + ov_creative_read_u32(data + 16) % 64);
  put_u32(data + 20, 1 + ov_creative_read_u32(data + 20) % 64);
  const std::uint8_t fields[5] = {8, 6, 0, 0, 0};
  std::memcpy(data + 24, fields, 5);
  put_u32(data + 29, ov_creative_crc32(data + 12, 17));
  for (std::size_t offset = kFirstChunk; size - offset >= 12;) {
    const std::uint32_t length = ov_creative_read_u32(data + offset);
    if (length > size - offset - 12) break;
    put_u32(data + offset + 8 + length, ov_creative_crc32(data + offset + 4, length + 4));
    offset += length + 12;
  }
}

// The concatenated IDAT data of a file whose chunks fit.
Bytes idat_data(const std::uint8_t* data, std::size_t size) {
  Bytes out;
  for (std::size_t offset = kFirstChunk; size >= offset + 12;) {
    const std::uint32_t length = ov_creative_read_u32(data + offset);
    if (length > size - offset - 12) break;
    if (std::memcmp(data + offset + 4, "IDAT", 4) == 0) {
      out.insert(out.end(), data + offset + 8, data + offset + 8 + length);
    }
    offset += length + 12;
  }
  return out;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size)
    __attribute__((weak));

// Re-deflates mutated rows: (4 x width + 1) x height bytes, give or take one now and then.
std::size_t reflate(std::uint8_t* data, std::size_t size, std::size_t max_size,
                    std::minstd_rand& random) {
  repair(data, size);
  const std::uint32_t width = ov_creative_read_u32(data + 16);
  const std::uint32_t height = ov_creative_read_u32(data + 20);
  const std::size_t expected = (4 * std::size_t{width} + 1) * height;
  Bytes rows(expected + 1);
  const Bytes stream = idat_data(data, size);
  uLongf inflated = rows.size();
  uncompress(rows.data(), &inflated, stream.data(), stream.size());
  LLVMFuzzerMutate(rows.data(), rows.size(), rows.size());
  for (std::size_t row = 0; random() % 2 == 0 && row < expected; row += 4 * width + 1) {
    rows[row] %= 5;
  }
  const auto off_by = random() % 16;  // mostly exact, sometimes one byte short or long
  rows.resize(off_by == 0 ? expected - 1 : off_by == 1 ? expected + 1 : expected);
  Bytes deflated(compressBound(rows.size()));
  uLongf length = deflated.size();
  compress2(deflated.data(), &length, rows.data(), rows.size(), random() % 10);
  Bytes file(data, data + kFirstChunk);
  const std::size_t split = 1 + random() % (length + 1);
  for (std::size_t offset = 0; offset < length; offset += split) {
    append_chunk(file, "IDAT", deflated.data() + offset,
                 std::min<std::size_t>(split, length - offset));
  }
  append_chunk(file, "IEND", nullptr, 0);
  if (file.size() > max_size) return size;
  std::memcpy(data, file.data(), file.size());
  return file.size();
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  std::minstd_rand random(seed);
  if (size >= kFirstChunk && random() % 3 == 0) return reflate(data, size, max_size, random);
  size = LLVMFuzzerMutate(data, size, max_size);
  repair(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!ov_creative_validate_png(data, size, &width, &height)) return 0;
  const auto thumbnail =
      orvane::decoder_service::decode_thumbnail({data, size}, width, height, 144);
  if (!thumbnail) return 0;
  if (thumbnail->width < 1 || thumbnail->width > 144 || thumbnail->height < 1 ||
      thumbnail->height > 144 ||
      thumbnail->pixels.size() != std::size_t{thumbnail->width} * thumbnail->height * 4) {
    std::abort();
  }
  for (std::size_t i = 0; i < thumbnail->pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (thumbnail->pixels[i + c] > thumbnail->pixels[i + 3]) std::abort();  // premultiplied
    }
  }
  return 0;
}
