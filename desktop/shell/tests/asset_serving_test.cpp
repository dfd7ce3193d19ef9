#include <gtest/gtest.h>

#include "desktop/shell/app_context.h"
#include "desktop/shell/asset_serving.h"
#include "platform/runtime/base64.h"
#include "platform/runtime/sha256.h"

namespace orvane::desktop {
namespace {

class AssetServing : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = build_app_context();
    ASSERT_TRUE(built) << built.error();
    context_ = std::move(*built);
  }
  AppContext context_;
};

std::string header(const shell::AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "";
}

TEST_F(AssetServing, EveryAssetDecodesToItsSizeAndEveryScriptIsHashedInThePolicy) {
  std::size_t scripts = 0;
  for (const EmbeddedAsset& asset : embedded_assets()) {
    shell::AssetResponse response = serve_asset(context_, asset.key);
    ASSERT_EQ(response.status, 200) << asset.key;
    EXPECT_EQ(response.body.size(), asset.decoded_size) << asset.key;
    EXPECT_EQ(response.content_type, asset.content_type);
    EXPECT_EQ(header(response, "Content-Security-Policy").empty(),
              asset.content_type != "text/html")
        << asset.key;
    if (asset.content_type != "text/javascript") continue;
    ++scripts;
    auto digest = runtime::sha256(response.body);
    std::string hash = "'sha256-" + runtime::base64_encode(digest) + "'";
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_NE(std::ranges::find(context_.script_hashes, hash), context_.script_hashes.end())
        << asset.key;
    EXPECT_NE(context_.csp.find(hash), std::string::npos) << asset.key;
  }
  EXPECT_EQ(context_.script_hashes.size(), scripts);
  for (std::string_view page : embedded_pages()) {
    EXPECT_EQ(serve_asset(context_, page).status, 200) << page;
  }
}

TEST_F(AssetServing, RootStartPageAndQueryNameTheSamePage) {
  shell::AssetResponse index = serve_asset(context_, "/index.html");
  ASSERT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html");
  EXPECT_EQ(header(index, "Content-Security-Policy"), context_.csp);
  for (std::string path : {std::string("/"), "/" + context_.windows[0].start_page,
                           std::string("/index.html?tab=Reports"), std::string("/#top")}) {
    shell::AssetResponse same = serve_asset(context_, path);
    EXPECT_EQ(same.status, 200) << path;
    EXPECT_EQ(same.body, index.body) << path;
  }
}

TEST_F(AssetServing, AnythingButAnExactKeyIsNotFound) {
  for (std::string_view path :
       {"/nope.html", "", "index.html", "/assets/../index.html", "/./index.html", "//index.html",
        "/index%2Ehtml", "/%69ndex.html", "/INDEX.html", "/Index.html", "/index.html/",
        "/index.HTML", "/assets/", "/assets"}) {
    shell::AssetResponse response = serve_asset(context_, path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_TRUE(response.headers.empty()) << path;
  }
}

TEST_F(AssetServing, BodyThatDoesNotDecodeToItsSizeIsAServerError) {
  const EmbeddedAsset& real = *context_.assets.at("/index.html");
  static constexpr unsigned char kGarbage[] = {0xff, 0x00, 0x12};
  const EmbeddedAsset corrupt[] = {
      {"/short.html", "text/html", real.body, real.decoded_size + 1},
      {"/long.html", "text/html", real.body, real.decoded_size - 1},
      {"/garbage.html", "text/html", kGarbage, 10},
  };
  for (const EmbeddedAsset& asset : corrupt) {
    context_.assets[asset.key] = &asset;
    EXPECT_EQ(serve_asset(context_, asset.key).status, 500) << asset.key;
  }
}

}  // namespace
}  // namespace orvane::desktop
