#include "decoder-service/unfilter.h"

#include <emmintrin.h>

#include <cstring>

namespace orvane::decoder_service {
namespace {

constexpr std::size_t kPixelBytes = 4;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// One pixel's four channels in 16-bit lanes of a vector register, each lane holding a byte.
// Sub, Average and Paeth depend on the pixel just decoded to its left: kept in a register, all
// four channels are worked at once and nothing waits for a store to come back from memory.
// Written with the compiler's vector operators, so that each instruction set the decoder is
// built for (see unfilter below) gets its best form: SSE2 selects with and/andnot/or, AVX2 with
// one blend.
using Pixel = std::int16_t __attribute__((vector_size(16)));
using PixelBytes = std::uint8_t __attribute__((vector_size(16)));

Pixel load(const std::uint8_t* bytes) {
  std::int32_t packed;
  std::memcpy(&packed, bytes, kPixelBytes);
  return (Pixel)_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), _mm_setzero_si128());
}

void store(std::uint8_t* bytes, Pixel value) {
  const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16((__m128i)value, (__m128i)value));
  std::memcpy(bytes, &packed, kPixelBytes);
}

Pixel splat(std::int16_t value) { return Pixel{} + value; }

// The sum modulo 256 of two pixels' channels: byte lanes carry nothing into the zero high bytes.
Pixel add_bytes(Pixel a, Pixel b) { return (Pixel)((PixelBytes)a + (PixelBytes)b); }

// Paeth picks whichever of left, up and up_left is nearest to left + up - up_left, ties going to
// left, then up. Each comparison of distances is rewritten as a test of whether left lies
// strictly between bounds that depend on up and up_left alone. Those bounds are worked out
// ahead, so the chain from one pixel to the next is only two tests and two selections; and
// masks instead of branches, since on noisy images the choice is unpredictable.
//
// With p = left + up - up_left and rise = up - up_left: |left - p| = |rise|,
// |up - p| = |left - up_left| and |up_left - p| = |left - up_left + rise|.
struct PaethBounds {
  // Left loses when up or up_left is nearer: left strictly between up_left - 2 rise and
  // up_left + rise (the union of |left - up_left| < |rise| and |left - up_left + rise| < |rise|).
  Pixel left_loses_low, left_loses_high;
  // Then up_left beats up when |left - up_left + rise| < |left - up_left|: 2 left < 3 up_left - up
  // when up rises above up_left, 2 left > 3 up_left - up when it falls, never when they are equal.
  Pixel up_left_wins_low, up_left_wins_high;
};

PaethBounds paeth_bounds(Pixel up, Pixel up_left) {
  const Pixel rise = up - up_left;
  const Pixel mirrored = up_left - (rise + rise);
  const Pixel beyond = up_left + rise;
  const Pixel twice_split = up_left + up_left - rise;
  return {
      mirrored < beyond ? mirrored : beyond,
      mirrored < beyond ? beyond : mirrored,
      up > up_left ? splat(-1) : twice_split >> 1,
      up < up_left ? splat(256) : (twice_split + 1) >> 1,
  };
}

Pixel paeth(Pixel in, Pixel left, Pixel up, Pixel up_left) {
  const PaethBounds bounds = paeth_bounds(up, up_left);
  const auto left_loses = (left > bounds.left_loses_low) & (left < bounds.left_loses_high);
  const auto up_left_wins = (left > bounds.up_left_wins_low) & (left < bounds.up_left_wins_high);
  const Pixel other = up_left_wins ? add_bytes(in, up_left) : add_bytes(in, up);
  return left_loses ? other : add_bytes(in, left);
}

Pixel sub(Pixel in, Pixel left, Pixel, Pixel) { return add_bytes(in, left); }

Pixel average(Pixel in, Pixel left, Pixel up, Pixel) { return add_bytes(in, (left + up) >> 1); }

// Undoes a filter that predicts each pixel from its left, upper and upper-left neighbours
// (zero left of the first pixel). `decode` gives the pixel from its filtered value and those.
template <typename Decode>
void unfilter_by_pixel(const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                       std::size_t length, Decode decode) {
  Pixel left{};
  Pixel up_left{};
  for (std::size_t i = 0; i < length; i += kPixelBytes) {
    const Pixel up = load(prior + i);
    left = decode(load(in + i), left, up, up_left);
    store(out + i, left);
    up_left = up;
  }
}

// `prior` is the previous unfiltered row, all zero above the first row.
// Inlined, so that each build of unfilter carries its own.
[[gnu::always_inline]] inline void unfilter_row(std::uint8_t filter, const std::uint8_t* in,
                                                const std::uint8_t* prior, std::uint8_t* out,
                                                std::size_t length) {
  switch (filter) {
    case kNone:
      std::memmove(out, in, length);
      break;
    case kSub:
      unfilter_by_pixel(in, prior, out, length, sub);
      break;
    case kUp:
      for (std::size_t i = 0; i < length; ++i) out[i] = in[i] + prior[i];
      break;
    case kAverage:
      unfilter_by_pixel(in, prior, out, length, average);
      break;
    default:  // kPaeth; other values were refused by the complete-stream check
      unfilter_by_pixel(in, prior, out, length, paeth);
      break;
  }
}

}  // namespace

// Built for the x86-64 baseline and for AVX2, chosen by the processor at load time.
__attribute__((target_clones("avx2", "default"))) Image unfilter(FilteredRows rows) {
  const std::size_t length = rows.row_length - 1;
  const std::vector<std::uint8_t> zero_row(length);
  std::uint8_t* data = rows.bytes.data();
  const std::uint8_t* prior = zero_row.data();
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    // Row y's output starts y + 1 bytes before its input: every byte is read before the write
    // that lands on it, and the row above (already moved) is never overwritten.
    const std::uint8_t* in = data + y * rows.row_length;
    std::uint8_t* out = data + y * length;
    unfilter_row(in[0], in + 1, prior, out, length);
    prior = out;
  }
  rows.bytes.resize(length * rows.height);
  return Image{rows.width, rows.height, std::move(rows.bytes)};
}

}  // namespace orvane::decoder_service
