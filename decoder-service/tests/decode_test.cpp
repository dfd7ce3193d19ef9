// The decode against libpng and libspng, and the thumbnail: size, premultiplication and the
// area-average reduction.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "decoder-service/decode.h"
#include "decoder-service/png_rules.h"
#include "decoder-service/test_support/png_writer.h"
#include "decoder-service/tests/reference_decoders.h"
#include "decoder-service/thumbnail.h"

namespace orvane::decoder_service {
namespace {

using namespace testing;

// Runs the PNG rules first, as the service does, and decodes only a file they accept, using the
// size they report. Thumbnails are taken at a side of 144.
std::optional<Image> decode_file(const Bytes& file, bool thumbnail) {
  std::uint32_t width = 0, height = 0;
  if (!ov_creative_validate_png(file.data(), file.size(), &width, &height)) return std::nullopt;
  return thumbnail ? decode_thumbnail(file, width, height, 144) : decode_rgba(file, width, height);
}

struct Differential {
  std::string name;
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> filters;
  std::size_t idat_size;
};

// GoogleTest calls this to print a parameter, so a failure names the case rather than dumping its
// bytes.
void PrintTo(const Differential& d, std::ostream* out) { *out << d.name; }

class DecodeMatchesReference : public ::testing::TestWithParam<Differential> {};

TEST_P(DecodeMatchesReference, SameStraightRgbaAsLibpngAndLibspng) {
  const Differential& d = GetParam();
  // Each size gets its own seed, for example 17 x 9 gives 536.
  const Image image = random_image(d.width, d.height, d.width * 31 + d.height);
  const Bytes file = encode_png(image, {.filters = d.filters, .idat_size = d.idat_size});
  const auto ours = decode_file(file, false);
  ASSERT_TRUE(ours.has_value());
  EXPECT_EQ(ours->pixels, image.pixels);
  EXPECT_EQ(libpng_rgba(file), ours->pixels);
  EXPECT_EQ(libspng_rgba(file), ours->pixels);
}

// The split of 97 cuts the stream at odd offsets, so the chunk boundaries fall inside rows. The
// largest case alternates Paeth and average over 8192-byte IDATs.
INSTANTIATE_TEST_SUITE_P(
    Images, DecodeMatchesReference,
    ::testing::Values(Differential{"one_pixel", 1, 1, {4}, 0}, Differential{"none", 17, 9, {0}, 0},
                      Differential{"sub", 17, 9, {1}, 0}, Differential{"up", 17, 9, {2}, 0},
                      Differential{"average", 17, 9, {3}, 0}, Differential{"paeth", 17, 9, {4}, 0},
                      Differential{"mixed_split", 64, 40, {0, 1, 2, 3, 4}, 97},
                      Differential{"largest_paeth", 512, 512, {4, 3}, 8192}),
    [](const auto& info) { return info.param.name; });

// Neighbours close together or at both ends of the byte range, where the predictors' distances
// tie and sums wrap: each filter gives the image back exactly.
TEST(Unfilter, TiesAndWrapsDecodeExactly) {
  const std::vector<std::vector<std::uint8_t>> palettes = {
      {100, 101, 102, 103}, {0, 1, 254, 255}, {0, 128, 255}, {7}};
  for (const auto& palette : palettes) {
    // Each palette seeds its own generator with its size, so a failure can be reproduced.
    std::mt19937 generator(static_cast<std::uint32_t>(palette.size()));
    Image image{61, 47, Bytes(61 * 47 * 4)};
    for (auto& byte : image.pixels) byte = palette[generator() % palette.size()];
    // These are the filters that read the left neighbour, where sums can wrap and Paeth's
    // distances can tie.
    for (std::uint8_t filter : {1, 3, 4}) {
      const auto ours = decode_file(encode_png(image, {.filters = {filter}}), false);
      ASSERT_TRUE(ours.has_value());
      EXPECT_EQ(ours->pixels, image.pixels)
          << "filter " << int{filter} << ", palette " << int{palette.front()};
    }
  }
}

TEST(Thumbnail, SizeNeverUpscalesAndRoundsEachSide) {
  EXPECT_EQ(thumbnail_size(512, 256, 144), std::make_pair(144u, 72u));
  EXPECT_EQ(thumbnail_size(100, 40, 144), std::make_pair(100u, 40u));
  EXPECT_EQ(thumbnail_size(144, 144, 144), std::make_pair(144u, 144u));
  // The longer side sets the scale: 1 x 512 maps to 144 on the long side, and the short side stays
  // at 1.
  EXPECT_EQ(thumbnail_size(1, 512, 144), std::make_pair(1u, 144u));
  EXPECT_EQ(thumbnail_size(500, 301, 144), std::make_pair(144u, 87u));  // 86.69 rounds up
}

TEST(Thumbnail, LargeImageGives144By72) {
  const auto thumbnail = decode_file(encode_png(random_image(512, 256, 3)), true);
  ASSERT_TRUE(thumbnail.has_value());
  EXPECT_EQ(thumbnail->width, 144u);
  EXPECT_EQ(thumbnail->height, 72u);
  // 144 x 72 pixels at 4 bytes each come to 41472 bytes.
  EXPECT_EQ(thumbnail->pixels.size(), 41'472u);
}

TEST(Thumbnail, PremultipliesWithRounding) {
  // Each channel becomes channel x alpha / 255, rounded. 255 at alpha 128 gives 128, 128 gives
  // 64.25 and so 64, 1 gives 0.50 and so 1. Alpha 0 clears the colour, alpha 255 keeps it, and 3
  // at alpha 1 gives 0.
  Image image{
      4, 1, {255, 128, 1, 128, /**/ 200, 100, 50, 0, /**/ 10, 20, 30, 255, /**/ 3, 2, 1, 1}};
  premultiply(image);
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint8_t>{128, 64, 1, 128, 0, 0, 0, 0, 10, 20, 30, 255, 0, 0, 0, 1}));
}

TEST(Thumbnail, SmallImageIsOnlyPremultiplied) {
  const auto thumbnail = decode_file(encode_png(solid_image(100, 40, 255, 0, 100, 51)), true);
  ASSERT_TRUE(thumbnail.has_value());
  EXPECT_EQ(thumbnail->width, 100u);
  EXPECT_EQ(thumbnail->height, 40u);
  for (std::size_t i = 0; i < thumbnail->pixels.size(); i += 4) {
    // The side is below 144, so the size stays and the pixels are only premultiplied: 255 x 51 /
    // 255 = 51 and 100 x 51 / 255 = 20.
    ASSERT_EQ(thumbnail->pixels[i], 51);
    ASSERT_EQ(thumbnail->pixels[i + 1], 0);
    ASSERT_EQ(thumbnail->pixels[i + 2], 20);
    ASSERT_EQ(thumbnail->pixels[i + 3], 51);
  }
}

TEST(Thumbnail, HalvingAveragesEachBlockInPremultipliedSpace) {
  // 288 x 288 to 144 x 144: every target pixel is the mean of one 2 x 2 block.
  const Image source = random_image(288, 288, 11);
  Image premultiplied = source;
  premultiply(premultiplied);
  const auto thumbnail = decode_file(encode_png(source), true);
  ASSERT_TRUE(thumbnail.has_value());
  ASSERT_EQ(thumbnail->width, 144u);
  for (std::uint32_t y = 0; y < 144; ++y) {
    for (std::uint32_t x = 0; x < 144; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        auto at = [&](std::uint32_t sx, std::uint32_t sy) {
          return premultiplied.pixels[(std::size_t{sy} * 288 + sx) * 4 + c];
        };
        const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                        at(2 * x + 1, 2 * y + 1);
        const int got = thumbnail->pixels[(std::size_t{y} * 144 + x) * 4 + c];
        // The 0.5 margin lets the decoder round the block mean either way.
        ASSERT_NEAR(got, sum / 4.0, 0.5 + 1e-3) << x << "," << y << "," << c;
      }
    }
  }
}

TEST(Thumbnail, ColourNeverExceedsAlpha) {
  // Odd sides give reduction blocks that do not cover whole source pixels, where rounding could
  // push colour above alpha.
  const auto thumbnail = decode_file(encode_png(random_image(511, 333, 5)), true);
  ASSERT_TRUE(thumbnail.has_value());
  for (std::size_t i = 0; i < thumbnail->pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c)
      ASSERT_LE(thumbnail->pixels[i + c], thumbnail->pixels[i + 3]);
  }
}

}  // namespace
}  // namespace orvane::decoder_service
