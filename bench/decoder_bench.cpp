// ArtDecoder's validation and decode of the worst-case 512 x 512 creative, next to libpng and
// libspng decoding the same bytes and raw zlib inflate of its image data (the floor).
//
// Images: "noise" has random bytes in every channel (the file is as large as a 512 x 512 image
// gets, so CRC and copying dominate); "texture" has low-amplitude noise that deflate compresses
// with Huffman codes, so inflate does real decoding work. Every row uses the Paeth filter, the
// slowest to undo.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

#include "decoder-service/decode.h"
#include "decoder-service/png_rules.h"
#include "decoder-service/test_support/png_writer.h"
#include "decoder-service/tests/reference_decoders.h"

namespace {

using namespace orvane::decoder_service;
using testing::Bytes;

constexpr std::uint32_t kSide = 512;

Image texture() {
  std::mt19937 generator(42);
  Image image{kSide, kSide, Bytes(std::size_t{kSide} * kSide * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::size_t x = (i / 4) % kSide;
    image.pixels[i] = static_cast<std::uint8_t>(x / 4 + generator() % 8);
  }
  return image;
}

const Bytes& file(int which) {
  static const Bytes noise =
      testing::encode_png(testing::random_image(kSide, kSide, 1), {.filters = {4}});
  static const Bytes textured = testing::encode_png(texture(), {.filters = {4}});
  return which == 0 ? noise : textured;
}

void label(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "noise" : "texture");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_Validate(benchmark::State& state) {
  const Bytes& png = file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ov_creative_validate_png(png.data(), png.size(), nullptr, nullptr));
  }
  label(state);
}

void BM_DecodeRgba(benchmark::State& state) {
  const Bytes& png = file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::uint32_t width = 0, height = 0;
    if (!ov_creative_validate_png(png.data(), png.size(), &width, &height)) std::abort();
    benchmark::DoNotOptimize(decode_rgba(png, width, height));
  }
  label(state);
}

void BM_DecodeThumbnail(benchmark::State& state) {
  const Bytes& png = file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::uint32_t width = 0, height = 0;
    if (!ov_creative_validate_png(png.data(), png.size(), &width, &height)) std::abort();
    benchmark::DoNotOptimize(decode_thumbnail(png, width, height, 144));
  }
  label(state);
}

void BM_Libpng(benchmark::State& state) {
  const Bytes& png = file(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(testing::libpng_rgba(png));
  label(state);
}

void BM_Libspng(benchmark::State& state) {
  const Bytes& png = file(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(testing::libspng_rgba(png));
  label(state);
}

// The image data alone, inflated into a buffer of the exact size.
void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& png = file(static_cast<int>(state.range(0)));
  const std::uint32_t length = ov_creative_read_u32(png.data() + 33);
  const std::uint8_t* stream = png.data() + 41;  // the one IDAT chunk's data
  Bytes rows((4 * kSide + 1) * kSide);
  for (auto _ : state) {
    uLongf out = rows.size();
    if (uncompress(rows.data(), &out, stream, length) != Z_OK) std::abort();
    benchmark::DoNotOptimize(rows.data());
  }
  label(state);
}

BENCHMARK(BM_Validate)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeRgba)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeThumbnail)->Arg(0)->Arg(1);
BENCHMARK(BM_Libpng)->Arg(0)->Arg(1);
BENCHMARK(BM_Libspng)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
