// Creative preparation with the real decode client and the pinned ArtDecoder next to this test
// (libexec/ArtDecoder): a downloaded PNG becomes a thumbnail, and one the decoder does not
// accept becomes "Invalid image.".
#include <gtest/gtest.h>

#include <string>

#include "decoder-service/test_support/png_writer.h"
#include "desktop/delivery/creative_errors.h"
#include "desktop/delivery/tests/preparation_fixture.h"
#include "desktop/native/decode_client/creative_image.h"

namespace orvane::delivery::testing {
namespace {

namespace png = decoder_service::testing;

std::string text_of(const png::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

using CreativeDecodeTest = PreparationTest;

TEST_F(CreativeDecodeTest, DownloadedPngBecomesAThumbnail) {
  ASSERT_TRUE(backend_->put_creative("c1/art.png",
                                     text_of(png::encode_png(png::random_image(300, 150, 7)))));
  auto prepared = prepare(placement(image_url("c1/art.png")));
  ASSERT_TRUE(prepared) << prepared.error();
  ASSERT_NE(prepared->image, nullptr);
  EXPECT_EQ(prepared->image->width, 144u);
  EXPECT_EQ(prepared->image->height, 72u);
  EXPECT_EQ(prepared->image->pixels.size(), 144u * 72u * 4u);
}

TEST_F(CreativeDecodeTest, PngTheDecoderRefusesIsAnInvalidImage) {
  const auto image = png::solid_image(4, 4, 10, 20, 30, 255);
  const std::uint8_t srgb_intent[] = {0};
  const auto stream = png::zlib_compress(png::filter_rows(image, std::vector<std::uint8_t>{0}));
  const png::Bytes empty_idat;
  struct Case {
    const char* what;
    png::Bytes file;
  };
  const Case cases[] = {
      {"an sRGB chunk",
       png::concat({png::signature(), png::ihdr({.width = 4, .height = 4}),
                    png::chunk("sRGB", srgb_intent), png::chunk("IDAT", stream), png::iend()})},
      // Passes the client's rules; the decoder finds no image data.
      {"45 bytes, an empty IDAT",
       png::concat({png::signature(), png::ihdr({}), png::chunk("IDAT", empty_idat), png::iend()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(backend_->put_creative("c1/art.png", text_of(c.file)));
    EXPECT_EQ(prepare(placement(image_url("c1/art.png"))),
              std::unexpected(std::string(kInvalidImage)));
  }
}

}  // namespace
}  // namespace orvane::delivery::testing
