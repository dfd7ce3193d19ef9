// The credit ticket in the real web view: the component fixtures' ticket scene, served on the
// application's own scheme, read back from a snapshot of the view. The mask that cuts the
// perforations and stub notches is what WebKit and chromium have rendered differently, so only
// these pixels show that the paper, its amount and its action survive it.

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "platform/shell/application.h"
#include "platform/shell/testing/page_driver.h"
#include "testing/support/temp_dir.h"

namespace orvane::desktop {
namespace {

using shell::testing::run_script;
using shell::testing::run_until;
using shell::testing::wait_for_load;

// Serves the files of the fixtures' build folder (web/e2e/fixtures, built by this build).
shell::AssetResponse fixture_file(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {{".html", "text/html"},
                                                                         {".js", "text/javascript"},
                                                                         {".css", "text/css"},
                                                                         {".png", "image/png"},
                                                                         {".txt", "text/plain"}};
  shell::AssetResponse response;
  response.status = 404;
  if (path.find("..") != std::string_view::npos) return response;
  std::ifstream file(std::filesystem::path(ORVANE_COMPONENT_FIXTURES) / path.substr(1),
                     std::ios::binary);
  if (!file) return response;
  response.status = 200;
  for (auto [extension, type] : kTypes) {
    if (path.ends_with(extension)) response.content_type = type;
  }
  std::ostringstream body;
  body << file.rdbuf();
  response.body = std::move(body).str();
  return response;
}

struct Surface {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The page's background, --canvas.
constexpr std::uint8_t kCanvas[] = {0x19, 0x18, 0x16};

class Snapshot {
 public:
  explicit Snapshot(const std::string& png_path)
      : surface_(cairo_image_surface_create_from_png(png_path.c_str())) {}
  bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }

  bool background_at(int x, int y) const {
    auto* row = cairo_image_surface_get_data(surface_.get()) +
                static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
    std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    std::uint8_t rgb[] = {static_cast<std::uint8_t>(pixel >> 16),
                          static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
    for (int c = 0; c < 3; ++c) {
      if (std::abs(rgb[c] - kCanvas[c]) > 3) return false;
    }
    return true;
  }

  // Share of the pixels of the box (left, top, right, bottom; ends excluded) that show the page.
  double background_share(int left, int top, int right, int bottom) const {
    int background = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) background += background_at(x, y) ? 1 : 0;
    }
    return static_cast<double>(background) / ((right - left) * (bottom - top));
  }

 private:
  std::unique_ptr<cairo_surface_t, Surface> surface_;
};

class CreditTicketDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << shell::testing::kNoDisplay;
    shell::AppConfig config;
    config.assets = fixture_file;
    config.website_data_directory = data_dir_.path();
    char arg0[] = "credit_ticket_display_test";
    char* argv[] = {arg0, nullptr};
    auto app = shell::Application::create(std::move(config), 1, argv);
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(*app);
  }

  void TearDown() override {
    app_.reset();
  }

  // WebKit's helper processes may still write there as they end: the folder goes as a
  // TempDir's does, a leftover being no failure of the test.
  testing_support::TempDir data_dir_;
  std::unique_ptr<shell::Application> app_;
};

TEST_F(CreditTicketDisplay, ShowsTheWholePaperWithItsPerforationsAndStubNotchesCutOut) {
  shell::WindowConfig config;
  config.label = "tickets";
  config.start_page = "e2e/fixtures/index.html?scene=tickets";
  config.width = 1200;
  config.height = 700;
  auto window = app_->open_window(config, {});
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(wait_for_load(**window));
  auto script = [&](std::string_view body) {
    auto result = run_script(**window, body);
    EXPECT_TRUE(result) << result.error();
    return result.value_or(nullptr);
  };
  ASSERT_TRUE(run_until([&] {
    return script("return document.querySelectorAll('.credit-ticket-paper').length;") == 3;
  }));
  script(R"(
    await document.fonts.ready;
    await Promise.all(document.getAnimations().map((animation) => animation.finished));
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));)");

  // Per paper, its box and the centres of its amount, its action's button (when it has one) and
  // its bottom line, in the snapshot's pixels.
  nlohmann::json papers = script(R"(
    const scale = devicePixelRatio;
    const centre = (element) => {
      if (!element) return null;
      const box = element.getBoundingClientRect();
      return [(box.left + box.width / 2) * scale, (box.top + box.height / 2) * scale];
    };
    return [...document.querySelectorAll('.credit-ticket-paper')].map((paper) => {
      const box = paper.getBoundingClientRect();
      return {
        box: [box.left, box.top, box.right, box.bottom].map((value) => value * scale),
        scale,
        amount: centre(paper.querySelector('.credit-ticket-amount')),
        action: centre(paper.querySelector('.credit-ticket-action button')),
        action_text: paper.querySelector('.credit-ticket-action button')?.textContent ?? null,
        bottom: centre(paper.querySelector('.credit-ticket-bottom')),
      };
    });)");
  ASSERT_EQ(papers.size(), 3u) << papers.dump();

  auto folder = std::filesystem::temp_directory_path() / "orvane-display";
  std::filesystem::create_directories(folder);
  std::string png = (folder / "credit-tickets.png").string();
  auto saved = shell::testing::save_snapshot(**window, png);
  ASSERT_TRUE(saved) << saved.error();
  Snapshot snapshot(png);
  ASSERT_TRUE(snapshot.ok());

  int with_action = 0;
  for (const auto& paper : papers) {
    SCOPED_TRACE(paper.dump());
    auto scale = paper["scale"].get<double>();
    auto [left, top, right, bottom] = paper["box"].get<std::array<double, 4>>();
    // A point given in CSS pixels from the paper's top left corner.
    auto at = [&](double x, double y) {
      return snapshot.background_at(static_cast<int>(left + x * scale),
                                    static_cast<int>(top + y * scale));
    };
    auto centre = [&](const nlohmann::json& point) {
      return snapshot.background_at(static_cast<int>(point[0].get<double>()),
                                    static_cast<int>(point[1].get<double>()));
    };
    double width = (right - left) / scale, height = (bottom - top) / scale;
    EXPECT_FALSE(centre(paper["amount"])) << "the amount shows the page through the paper";
    EXPECT_FALSE(centre(paper["bottom"])) << "the bottom line shows the page through the paper";
    if (!paper["action"].is_null()) {
      ++with_action;
      EXPECT_EQ(paper["action_text"], "Claim credit");
      EXPECT_FALSE(centre(paper["action"])) << "the button shows the page through the paper";
    }
    EXPECT_TRUE(at(1, 10.5)) << "no perforation on the left edge";
    EXPECT_TRUE(at(width - 2, 10.5)) << "no perforation on the right edge";
    EXPECT_TRUE(at(54, 1)) << "no notch at the top of the stub line";
    EXPECT_TRUE(at(54, height - 2)) << "no notch at the bottom of the stub line";
    EXPECT_LT(snapshot.background_share(static_cast<int>(left), static_cast<int>(top),
                                        static_cast<int>(right), static_cast<int>(bottom)),
              0.08);
  }
  EXPECT_EQ(with_action, 2) << "the fixture's \"Claim credit\" tickets";
}

}  // namespace
}  // namespace orvane::desktop
