#include "decoder-service/png_rules.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr size_t kMinFileLength = 45;  // signature, IHDR and an empty IEND
constexpr size_t kMaxFileLength = 2'000'000;
constexpr uint32_t kMaxSide = 512;
constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t kIhdrEnd = 33;        // signature + length + type + 13 data bytes + CRC
constexpr size_t kChunkOverhead = 12;  // length, type and CRC around the data

bool has_type(const uint8_t* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

bool header_fields_allowed(const uint8_t* bytes) {
  const uint32_t width = ov_creative_read_u32(bytes + 16);
  const uint32_t height = ov_creative_read_u32(bytes + 20);
  return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide &&
         bytes[24] == 8 &&                                    // bit depth
         bytes[25] == 6 &&                                    // colour type RGBA
         bytes[26] == 0 && bytes[27] == 0 && bytes[28] == 0;  // compression, filter, interlace
}

// Walks the chunks after IHDR: IDAT chunks, then one empty IEND that ends the file exactly.
bool chunks_allowed(const uint8_t* bytes, size_t length) {
  bool idat_seen = false;
  bool iend_seen = false;
  size_t offset = kIhdrEnd;
  while (!iend_seen && offset < length) {
    const size_t remaining = length - offset;
    if (remaining < kChunkOverhead) return false;
    const uint32_t data_length = ov_creative_read_u32(bytes + offset);
    if (data_length > remaining - kChunkOverhead) return false;
    const uint8_t* type = bytes + offset + 4;
    if (ov_creative_crc32(type, data_length + 4u) != ov_creative_read_u32(type + 4 + data_length)) {
      return false;
    }
    if (has_type(type, "IDAT")) {
      idat_seen = true;
    } else if (has_type(type, "IEND") && data_length == 0 && idat_seen &&
               remaining == kChunkOverhead) {
      iend_seen = true;
    } else {
      return false;
    }
    offset += data_length + kChunkOverhead;
  }
  return iend_seen && offset == length;
}

}  // namespace

extern "C" bool ov_creative_validate_png(const uint8_t* bytes, size_t length, uint32_t* width,
                                         uint32_t* height) {
  if (bytes == nullptr || length < kMinFileLength || length > kMaxFileLength) return false;
  if (std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return false;
  if (ov_creative_read_u32(bytes + 8) != 13 || !has_type(bytes + 12, "IHDR")) return false;
  if (ov_creative_crc32(bytes + 12, 17) != ov_creative_read_u32(bytes + 29)) return false;
  if (!header_fields_allowed(bytes) || !chunks_allowed(bytes, length)) return false;
  if (width != nullptr) *width = ov_creative_read_u32(bytes + 16);
  if (height != nullptr) *height = ov_creative_read_u32(bytes + 20);
  return true;
}

// zlib's crc32 is exactly this CRC (and builds its tables safely for concurrent callers).
extern "C" uint32_t ov_creative_crc32(const uint8_t* bytes, size_t length) {
  return static_cast<uint32_t>(crc32_z(0, bytes, length));
}

extern "C" uint32_t ov_creative_read_u32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}
