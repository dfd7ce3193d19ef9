// The creative PNGs the workspace's image conversion produced in the browser engines (recorded by
// the workspace's chromium test and the real application's scenario into tests/converted/): each
// passes the PNG rules, decodes to straight RGBA with the first pixel's alpha the conversion
// chose (254 for an opaque photo, 0 for a logo with a transparent corner), and decodes through
// the ArtDecoder process to its thumbnail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder-service/decode.h"
#include "decoder-service/png_rules.h"
#include "decoder-service/tests/service_client.h"
#include "decoder-service/thumbnail_size.h"

namespace orvane::decoder_service::testing {
namespace {

constexpr std::uint32_t kThumbnailSide = 144;

std::vector<std::filesystem::path> converted_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(ORVANE_CONVERTED_CREATIVES)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void check_converted(const std::filesystem::path& file) {
  SCOPED_TRACE(file.filename().string());
  const auto png = read_file(file);
  const bool transparent_corner = file.filename().string().find("logo") != std::string::npos;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ASSERT_TRUE(ov_creative_validate_png(png.data(), png.size(), &width, &height));
  EXPECT_LE(std::max(width, height), 512u);

  const auto rgba = decode_rgba(png, width, height);
  ASSERT_TRUE(rgba.has_value());
  EXPECT_EQ(rgba->pixels.at(3), transparent_corner ? 0 : 254);

  ServiceProcess service(ORVANE_ART_DECODER);
  const int connection = service.connect();
  ASSERT_TRUE(send_request(connection, kThumbnailSide, png));
  const auto reply = receive_reply(connection);
  close(connection);
  ASSERT_TRUE(reply.has_value());
  const auto [thumbnail_width, thumbnail_height] = thumbnail_size(width, height, kThumbnailSide);
  EXPECT_EQ(reply->width, thumbnail_width);
  EXPECT_EQ(reply->height, thumbnail_height);
  EXPECT_EQ(reply->pixels.size(), std::size_t{4} * reply->width * reply->height);
  if (transparent_corner) {
    EXPECT_EQ(reply->pixels.at(3), 0);
  }
}

// One test over the folder, so that a newly recorded file is checked without a new build.
TEST(ConvertedCreativeTest, EachRecordedFilePassesTheRulesAndDecodesInProcessAndThroughArtDecoder) {
  const auto files = converted_files();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) check_converted(file);
}

}  // namespace
}  // namespace orvane::decoder_service::testing
