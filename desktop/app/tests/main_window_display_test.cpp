// Window "main" as the program opens it, under a display: the embedded workspace served with
// its policy, the window policies, the command bridge's caller rules, and the application
// handle over it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "desktop/app/page_mark.h"
#include "desktop/app/shell_app_handle.h"
#include "desktop/shell/app_context.h"
#include "desktop/shell/asset_serving.h"
#include "desktop/shell/trusted_origin.h"
#include "desktop/shell/window_policies.h"
#include "platform/shell/testing/page_driver.h"
#include "testing/support/temp_dir.h"

namespace orvane::desktop {
namespace {

using shell::testing::run_script;
using shell::testing::run_until;
using shell::testing::wait_for_load;

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body too, so every test here needs an X display; without
    // one nothing below is built.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << shell::testing::kNoDisplay;
    auto context = build_app_context();
    ASSERT_TRUE(context) << context.error();
    context_ = std::move(*context);

    shell::AppConfig config;
    config.assets = [this](std::string_view path) { return serve_asset(context_, path); };
    config.capability = context_.capability;
    config.website_data_directory = data_dir_.path();
    char arg0[] = "main_window_display_test";
    char* argv[] = {arg0, nullptr};
    // argc is 1 and argv ends in a null pointer, the shape a program's main receives.
    auto app = shell::Application::create(std::move(config), 1, argv);
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(*app);
    // Every window event passes through close_to_hide; the close tests rely on it, since after a
    // close request window "main" is only hidden and app_->window("main") still returns it.
    app_->on_window_event([this](shell::Window& window, shell::WindowEvent& event) {
      close_to_hide(*app_, window, event);
    });
    // A stand-in command with the caller rule every application command applies: window
    // "main" showing the application's own origin.
    app_->commands().add("echo", [](shell::CommandCall call) {
      auto url = call.web_view().current_url();
      // Three conditions must all hold: the label is "main", the view has a URL, and that URL's
      // text is a trusted origin. A second window showing the same index.html is still refused by
      // its label alone.
      if (call.window_label() != "main" || !url || !is_trusted_origin_text(*url)) {
        return call.answer(std::unexpected("Untrusted window."));
      }
      // The arguments come back unchanged; the page sees them wrapped, as {"ok": {"a": 1}} for
      // args {a: 1}.
      call.answer(call.args());
    });

    shell::WindowPolicies policies = main_window_policies();
    // Each URL is recorded before the real filter decides, so navigate() can see a decision even
    // when the filter refuses it and the page stays where it was.
    policies.navigation = [this](std::string_view url) {
      decided_.emplace_back(url);
      return navigation_filter(url);
    };
    // Recorded, then refused; WindowOpenOpensNothing counts these entries to know both requests
    // arrived.
    policies.new_window = [this](std::string_view url) {
      new_windows_.emplace_back(url);
      return refuse_new_window(url);
    };
    main_ = open(context_.windows.front(), std::move(policies));
  }

  void TearDown() override {
    // Resetting the application here ends its windows and their callbacks, which hold this, while
    // every fixture member still exists.
    app_.reset();
  }

  // Failures are EXPECTs, so the test carries on; the result is dereferenced anyway, so callers
  // count on the window having opened.
  shell::Window* open(const shell::WindowConfig& config, shell::WindowPolicies policies) {
    auto window = app_->open_window(config, std::move(policies));
    EXPECT_TRUE(window) << window.error();
    EXPECT_TRUE(wait_for_load(**window));
    return *window;
  }

  nlohmann::json script(std::string_view body, shell::Window* window = nullptr) {
    auto result = run_script(window ? *window : *main_, body);
    EXPECT_TRUE(result) << result.error();
    // On a failed script the result is JSON null, so a comparison fails instead of the test
    // crashing.
    return result.value_or(nullptr);
  }

  // args is pasted in as JavaScript source, not quoted, so "{a: 1}" becomes an object literal; the
  // key is the one the page's bridge holds.
  static std::string call_js(std::string_view command, std::string_view args = "{}") {
    return "return await window.webkit.messageHandlers.orvane.postMessage({key: "
           "window.__ORVANE_BRIDGE__.key, command: '" +
           std::string(command) + "', args: " + std::string(args) + "});";
  }

  // Dereferenced unchecked: main must already have a URL, which holds after open() has waited for
  // its load.
  std::string current_url() const { return *main_->view_ref().current_url(); }

  // Asks the page to go to url and waits until the filter has decided on it.
  bool navigate(const std::string& url) {
    // Counting first means a URL that was decided before must be decided again: with decided_
    // holding ["x"], navigate("x") waits until the size is 2 and the last entry is "x".
    std::size_t before = decided_.size();
    // Dumping as JSON turns the URL into a quoted, escaped JavaScript string literal.
    script("location.href = " + nlohmann::json(url).dump() + "; return null;");
    return run_until([&] { return decided_.size() > before && decided_.back() == url; });
  }

  AppContext context_;
  // WebKit's helper processes may still write there as they end: the folder goes as a
  // TempDir's does, a leftover being no failure of the test.
  testing_support::TempDir data_dir_;
  std::unique_ptr<shell::Application> app_;
  shell::Window* main_ = nullptr;
  std::vector<std::string> decided_;
  std::vector<std::string> new_windows_;
};

TEST_F(MainWindow, WorkspaceLoadsAsASecureContextUnderTheHeaderPolicy) {
  EXPECT_EQ(current_url(), "orvane://localhost/index.html");
  // The inline script is appended but never runs, so typeof window.inlineRan stays "undefined";
  // randomUUID and subtle.digest both require a secure context.
  EXPECT_EQ(script(R"(
    const inline = document.createElement('script');
    inline.textContent = 'window.inlineRan = true;';
    document.head.append(inline);
    return [typeof window.inlineRan, isSecureContext, typeof crypto.randomUUID(),
            typeof crypto.subtle.digest, document.scripts.length > 0];)"),
            nlohmann::json::parse(R"(["undefined", true, "string", "function", true])"));
}

// A start is confirmed on the workspace's own mark, which its script sets also in a hidden
// window, where no frame may be drawn; a page without the workspace's script never sets it.
TEST_F(MainWindow, TheWorkspaceMarksItsStartAlsoInAHiddenWindow) {
  shell::WindowConfig hidden = context_.windows.front();
  hidden.label = "hidden";
  auto window = app_->open_window(hidden, main_window_policies());
  ASSERT_TRUE(window) << window.error();
  // The window is hidden right after opening, before the mark is awaited, so the mark has to come
  // from a window that is not shown.
  gtk_widget_hide(GTK_WIDGET((*window)->gtk_window()));
  std::optional<double> started;
  // The listener is registered before waiting, so a mark set early is still caught.
  when_page_marks((*window)->web_view(), kWorkspaceStartedMark, [&](double ms) { started = ms; });
  ASSERT_TRUE(run_until([&] { return started.has_value(); }));
  EXPECT_FALSE((*window)->visible());
  EXPECT_GT(*started, 0);

  shell::WindowConfig other;
  other.label = "other";
  other.start_page = "payment-return.html";
  auto plain = app_->open_window(other, main_window_policies());
  ASSERT_TRUE(plain) << plain.error();
  bool marked = false;
  when_page_marks((*plain)->web_view(), kWorkspaceStartedMark, [&](double) { marked = true; });
  ASSERT_TRUE(wait_for_load(**plain));
  // A script run after the load has been answered: the mark's reading began before it.
  EXPECT_EQ(script("return document.readyState;", *plain), "complete");
  EXPECT_FALSE(marked);
}

TEST_F(MainWindow, CommandsAnswerMainAndRefuseOthers) {
  EXPECT_EQ(script(call_js("echo", "{a: 1}")), nlohmann::json::parse(R"({"ok": {"a": 1}})"));
  // Commands outside the allowed set are refused by name, before any handler runs.
  EXPECT_EQ(
      script(call_js("plugin:window|close")),
      nlohmann::json::parse(R"({"error": "Command \"plugin:window|close\" is not allowed."})"));
  // A message without the bridge key gets the same answer as a refused caller.
  EXPECT_EQ(script("return await window.webkit.messageHandlers.orvane.postMessage("
                   "{command: 'echo', args: {}});"),
            nlohmann::json::parse(R"({"error": "Untrusted window."})"));

  shell::WindowConfig second;
  second.label = "second";
  shell::Window* other = open(second, main_window_policies());
  EXPECT_EQ(*other->view_ref().current_url(), "orvane://localhost/index.html");
  EXPECT_EQ(script(call_js("echo"), other),
            nlohmann::json::parse(R"({"error": "Untrusted window."})"));
  EXPECT_EQ(
      script(call_js("plugin:event|listen", "{event: 'engine', handler: 1}"), other),
      nlohmann::json::parse(R"({"error": "Command \"plugin:event|listen\" is not allowed."})"));
}

TEST_F(MainWindow, NavigationStaysWithinTheOwnOrigin) {
  // Each is refused for a different reason: another host, another port, another scheme, or a
  // subdomain. navigate() still returns true because the filter saw the URL, while the page stays
  // on index.html.
  for (std::string refused :
       {"https://example.com/", "orvane://localhost:1420/index.html", "http://localhost:1420/",
        "http://orvane.localhost/index.html", "data:text/html,elsewhere", "ftp://example.com/"}) {
    EXPECT_TRUE(navigate(refused)) << refused;
    EXPECT_EQ(current_url(), "orvane://localhost/index.html") << refused;
  }
  for (std::string allowed :
       {"orvane://localhost/design-system.html", "orvane://localhost/index.html?tab=Reports"}) {
    EXPECT_TRUE(navigate(allowed)) << allowed;
    EXPECT_TRUE(run_until([&] { return current_url() == allowed; })) << allowed;
    EXPECT_TRUE(wait_for_load(*main_));
  }
}

TEST_F(MainWindow, WindowOpenOpensNothing) {
  EXPECT_EQ(script(R"(
    const opened = window.open('orvane://localhost/design-system.html');
    const link = document.createElement('a');
    link.href = 'orvane://localhost/payment-return.html';
    link.target = '_blank';
    document.body.append(link);
    link.click();
    return opened === null;)"),
            true);
  // At least two requests: one from window.open and one from the link with target _blank.
  ASSERT_TRUE(run_until([&] { return new_windows_.size() >= 2; }));
  EXPECT_EQ(app_->window("main"), main_);
  EXPECT_EQ(current_url(), "orvane://localhost/index.html");
}

// The catalogue in the real web view at the window's minimum width: the sidebar starts collapsed
// and says so. The snapshot is left in the temporary folder to look at.
TEST_F(MainWindow, AtTheMinimumWidthTheSidebarStartsCollapsed) {
  ASSERT_TRUE(navigate("orvane://localhost/design-system.html"));
  ASSERT_TRUE(run_until([&] { return current_url() == "orvane://localhost/design-system.html"; }));
  ASSERT_TRUE(wait_for_load(*main_));
  gtk_window_resize(main_->gtk_window(), context_.windows.front().min_width, 600);
  ASSERT_TRUE(run_until([&] {
    return script("return innerWidth;") == context_.windows.front().min_width &&
           script("return document.querySelector('.sidebar-toggle') !== null;") == true;
  }));
  EXPECT_EQ(script(R"(
    const toggle = document.querySelector('.sidebar-toggle');
    return [toggle.getAttribute('aria-label'), toggle.getAttribute('aria-expanded'),
            Math.round(document.querySelector('.sidebar').getBoundingClientRect().width)];)"),
            nlohmann::json::parse(R"(["Expand sidebar", "false", 78])"));

  // Waiting for every animation to finish means the snapshot shows the collapsed sidebar at rest.
  script("await Promise.all(document.getAnimations().map((animation) => animation.finished));");
  auto folder = std::filesystem::temp_directory_path() / "orvane-display";
  std::filesystem::create_directories(folder);
  auto saved = shell::testing::save_snapshot(*main_, (folder / "design-system-760.png").string());
  EXPECT_TRUE(saved) << saved.error();
}

TEST_F(MainWindow, CloseRequestHidesAndCommandsAreStillAnswered) {
  ASSERT_TRUE(main_->visible());
  // gtk_window_close sends the same close request a window manager would.
  gtk_window_close(main_->gtk_window());
  ASSERT_TRUE(run_until([&] { return !main_->visible(); }));
  EXPECT_EQ(app_->window("main"), main_);
  EXPECT_EQ(script(call_js("echo", "{after: 'close'}")),
            nlohmann::json::parse(R"({"ok": {"after": "close"}})"));
  main_->show();
  EXPECT_TRUE(main_->visible());
}

TEST_F(MainWindow, TheHandleAnswersWhetherItRevealedTheWindowAndWhetherItCanAskToExit) {
  ShellAppHandle handle(*app_);
  gtk_window_close(main_->gtk_window());
  ASSERT_TRUE(run_until([&] { return !main_->visible(); }));
  // True because a main window existed and was shown; the next line confirms it is visible.
  EXPECT_TRUE(handle.reveal_main_window());
  EXPECT_TRUE(main_->visible());

  gtk_widget_destroy(GTK_WIDGET(main_->gtk_window()));
  // Destroying the widget removes "main" from the application, and from then on reveal_main_window
  // reports false.
  ASSERT_TRUE(run_until([&] { return app_->window("main") == nullptr; }));
  EXPECT_FALSE(handle.reveal_main_window()) << "no window \"main\" to show";

  // With the dispatcher closed, exit cannot be requested and returns false.
  app_->dispatcher()->close();  // as when the loop has ended
  EXPECT_FALSE(handle.exit(0));
}

}  // namespace
}  // namespace orvane::desktop
