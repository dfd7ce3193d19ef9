#include <gtest/gtest.h>

#include "desktop/shell/app_context.h"
#include "desktop/shell/build_settings.h"

namespace orvane::desktop {
namespace {

std::string joined(const std::vector<std::string>& hashes) {
  std::string text;
  for (const std::string& hash : hashes) text += " " + hash;
  return text;
}

TEST(AppContextTest, PolicyIsTheConfiguredOneWithTheScriptHashes) {
  auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  const std::string backend(build_settings::kBackendSource);
  EXPECT_EQ(context->csp, "default-src 'self'; script-src 'self'" + joined(context->script_hashes) +
                              "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: " +
                              backend + "; connect-src ipc: http://ipc.localhost " + backend +
                              "; frame-src 'none'; object-src 'none'; base-uri 'none'; "
                              "form-action 'none'");
  for (const auto& [page, hashes] : context->inline_script_hashes) {
    EXPECT_TRUE(hashes.empty()) << page;
  }
  EXPECT_EQ(context->inline_script_hashes.size(), 3u);
}

TEST(AppContextTest, HashesAreAppendedToScriptSrcInOrder) {
  const std::vector<std::string> hashes = {"'sha256-A'", "'sha256-B'"};
  struct Case {
    std::string policy, expected;
  };
  const std::string tail =
      "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: SRC; connect-src ipc: "
      "http://ipc.localhost SRC; frame-src 'none'; object-src 'none'; base-uri 'none'; "
      "form-action 'none'";
  auto form = [&](std::string source) {
    std::string text = tail;
    for (std::size_t at; (at = text.find("SRC")) != std::string::npos;) {
      text.replace(at, 3, source);
    }
    return text;
  };
  const Case cases[] = {
      // release: the hosted domain's wildcard
      {"default-src 'self'; script-src 'self'" + form("https://*.supabase.co"),
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'" +
           form("https://*.supabase.co")},
      // development and test: the exact backend origin with its port
      {"default-src 'self'; script-src 'self'" + form("https://127.0.0.1:54321"),
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'" +
           form("https://127.0.0.1:54321")},
      {"script-src-elem 'self'; script-src 'self'",
       "script-src-elem 'self'; script-src 'self' "
       "'sha256-A' 'sha256-B'"},
  };
  for (const Case& c : cases) {
    auto composed = policy_with_script_hashes(c.policy, hashes);
    ASSERT_TRUE(composed) << c.policy;
    EXPECT_EQ(*composed, c.expected);
  }
  EXPECT_FALSE(policy_with_script_hashes("default-src 'self'; script-src-elem 'self'", hashes));
}

TEST(AppContextTest, HoldsTheDocumentWindowCapabilityAndPackage) {
  auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(nlohmann::ordered_json::parse(context->config_text), context->config);
  EXPECT_EQ(context->config["identifier"], "com.orvane.desktop");
  std::string endpoint = context->config["plugins"]["updater"]["endpoints"][0];
  EXPECT_EQ(endpoint, std::string(build_settings::kBackendUrl) + "/functions/v1/desktop-update");
  EXPECT_EQ(context->package.name, "orvane");
  EXPECT_EQ(context->package.version, "0.1.6");

  ASSERT_EQ(context->windows.size(), 1u);
  const shell::WindowConfig& main = context->windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "orvane");
  EXPECT_EQ(main.start_page, "index.html");
  EXPECT_EQ(std::tie(main.width, main.height, main.min_width, main.min_height),
            std::make_tuple(1080, 760, 760, 600));
  EXPECT_TRUE(main.center);
  EXPECT_TRUE(main.dark_theme);
  EXPECT_EQ(main.background_color, "#191816");

  EXPECT_EQ(context->capability.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(context->capability.commands,
            (std::vector<std::string>{"plugin:event|listen", "plugin:event|unlisten"}));
  EXPECT_TRUE(context->capability.origin("orvane://localhost/index.html"));
  EXPECT_FALSE(context->capability.origin("http://orvane.localhost/index.html"));
}

}  // namespace
}  // namespace orvane::desktop
