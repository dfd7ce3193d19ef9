// The real shell under a display: pages served from a fixture resolver, commands, events,
// channels and the persistent store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/shell/application.h"
#include "platform/shell/testing/page_driver.h"
#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

using testing::kNoDisplay;
using testing::run_script;
using testing::run_until;
using testing::wait_for_load;

// Serves the fixture page, whose Content-Security-Policy header allows only same-origin script,
// and its app.js; any other path answers 404 with the default content type and an empty body.
AssetResponse fixture_asset(std::string_view path) {
  if (path == "/index.html") {
    return {.content_type = "text/html",
            .headers = {{"Content-Security-Policy", "default-src 'self'; script-src 'self'"}},
            .body =
                "<!doctype html><html><head><script src=\"/app.js\"></script>"
                "<script>window.inlineRan = true;</script></head><body>fixture</body></html>"};
  }
  AssetResponse response;
  if (path == "/app.js") {
    response.content_type = "text/javascript";
    // The part of the page-side bridge these tests need: calls with the key, and callbacks.
    response.body = R"JS(
      window.appRan = 1;
      window.received = [];
      Object.defineProperty(window, "__orvane", { value: Object.freeze({
        callback(id, message) { window.received.push([id, message]); } }) });
      window.call = (command, args = {}) => window.webkit.messageHandlers.orvane.postMessage(
        { key: window.__ORVANE_BRIDGE__.key, command, args });
    )JS";
  } else {
    response.status = 404;
  }
  return response;
}

class ShellDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip happens before any app exists, so TearDown then finds no workers and an empty app.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << kNoDisplay;
    start();
  }

  void TearDown() override {
    // Workers hold moved calls; joining them before the app is reset lets each answer while the
    // shell still exists.
    for (auto& worker : workers_) worker.join();
    app_.reset();
  }

  void start() {
    AppConfig config;
    config.assets = fixture_asset;
    config.capability = {
        .identifier = "main",
        .windows = {"main", "side"},
        .commands = {std::string(kListenCommand), std::string(kUnlistenCommand)},
        .origin = [](std::string_view url) { return url.starts_with("orvane://localhost/"); }};
    // The data folder belongs to the fixture, so a second start() in the same test reuses the same
    // website data.
    config.website_data_directory = data_dir_.path();
    char arg0[] = "shell_display_test";
    char* argv[] = {arg0, nullptr};
    auto app = Application::create(std::move(config), 1, argv);
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(*app);
    app_->commands().add("echo", [](CommandCall call) {
      call.answer(nlohmann::json{{"args", call.args()}, {"window", call.window_label()}});
    });
    app_->commands().add("fail", [](CommandCall call) { call.answer(std::unexpected("nope")); });
    // Drops the call unanswered, so the page receives kCouldNotComplete.
    app_->commands().add("drop", [](CommandCall) {});
    app_->commands().add("later", [this](CommandCall call) {
      // The call is moved onto a worker thread and answered there; TearDown joins the worker.
      workers_.emplace_back([call = std::move(call)]() mutable { call.answer(42); });
    });
    app_->commands().add("stream", [this](CommandCall call) {
      auto progress = call.channel_arg("progress");
      // A progress argument that is not a channel is answered at once with the argument error, and
      // no worker starts.
      if (!progress) return call.answer(std::unexpected(progress.error()));
      workers_.emplace_back([call = std::move(call), channel = *progress]() mutable {
        // The five messages go out from the same thread before the answer, which the channel test
        // relies on for order.
        for (int i = 1; i <= 5; ++i) channel.send(i);
        call.answer("done");
      });
    });
    main_ = open("main");
  }

  // Opens a window under the given label and waits for its first page load before handing it back.
  Window* open(std::string label) {
    WindowConfig config;
    config.label = std::move(label);
    auto window = app_->open_window(config, {});
    EXPECT_TRUE(window) << window.error();
    EXPECT_TRUE(wait_for_load(**window));
    return *window;
  }

  // Runs script in the given window, or main when none is given; a failed run is recorded as a
  // test failure and reads as null.
  nlohmann::json script(std::string_view body, Window* window = nullptr) {
    auto result = run_script(window ? *window : *main_, body);
    EXPECT_TRUE(result) << result.error();
    return result.value_or(nullptr);
  }

  // The command is spliced between single quotes and args as a script literal: call_js("echo",
  // "{a: 1}") gives "return await window.call('echo', {a: 1});".
  static std::string call_js(std::string_view command, std::string_view args = "{}") {
    return "return await window.call('" + std::string(command) + "', " + std::string(args) + ");";
  }

  // The page's posted call resolves to {"ok": value} or {"error": text}, the shapes these helpers
  // build for comparison.
  static nlohmann::json ok(nlohmann::json value) { return {{"ok", std::move(value)}}; }
  static nlohmann::json error(std::string_view text) { return {{"error", text}}; }

  // WebKit's helper processes may still write there as they end: the folder goes as a
  // TempDir's does, a leftover being no failure of the test.
  testing_support::TempDir data_dir_;
  std::unique_ptr<Application> app_;
  Window* main_ = nullptr;
  std::vector<std::thread> workers_;
};

// app.js runs but the inline script is blocked by the header policy, so inlineRan stays undefined.
TEST_F(ShellDisplay, PageRunsUnderTheHeaderPolicyThatBlocksInlineScript) {
  EXPECT_EQ(script("return [window.appRan, typeof window.inlineRan];"),
            nlohmann::json::parse(R"([1, "undefined"])"));
}

TEST_F(ShellDisplay, PageIsASecureContext) {
  EXPECT_EQ(script("return [isSecureContext, typeof crypto.randomUUID(), typeof crypto.subtle];"),
            nlohmann::json::parse(R"([true, "string", "object"])"));
}

TEST_F(ShellDisplay, CommandsAnswerValuesAndErrorsOnce) {
  EXPECT_EQ(script(call_js("echo", "{a: [1, 'x']}")),
            ok(nlohmann::json::parse(R"({"args": {"a": [1, "x"]}, "window": "main"})")));
  EXPECT_EQ(script(call_js("fail")), error("nope"));
  EXPECT_EQ(script(call_js("later")), ok(42));
  EXPECT_EQ(script(call_js("drop")), error(kCouldNotComplete));
  // "Echo" differs from the registered "echo" only in case and is not found, since names match
  // exactly.
  EXPECT_EQ(script(call_js("Echo")), error("Command Echo not found"));
}

// Four malformed posts: no key, a wrong key, a non-string key, and a message that is not an
// object; each meets the same refusal.
TEST_F(ShellDisplay, CallsWithoutTheKeyAreRefused) {
  const char* raw = R"(
    const post = (m) => window.webkit.messageHandlers.orvane.postMessage(m);
    return [await post({command: "echo", args: {}}),
            await post({command: "echo", key: "00000000000000000000", args: {}}),
            await post({command: "echo", key: 7}),
            await post('not an object')];)";
  auto refused = error(kInvalidCommandKey);
  EXPECT_EQ(script(raw), nlohmann::json::array({refused, refused, refused, refused}));
}

TEST_F(ShellDisplay, BuiltinCommandsAreGrantedOnlyAsConfigured) {
  const char* listen = "{event: 'engine', target: {kind: 'Any'}, handler: 1}";
  // listen is granted to main; close and emit are not among the configured commands.
  EXPECT_TRUE(script(call_js("plugin:event|listen", listen))["ok"].is_number_integer());
  EXPECT_EQ(script(call_js("plugin:window|close")),
            error("Command \"plugin:window|close\" is not allowed."));
  EXPECT_EQ(script(call_js("plugin:event|emit", "{event: 'engine'}")),
            error("Command \"plugin:event|emit\" is not allowed."));
  // "second" is not among the capability's windows, so even listen is refused there.
  Window* second = open("second");
  EXPECT_EQ(script(call_js("plugin:event|listen", listen), second),
            error("Command \"plugin:event|listen\" is not allowed."));
}

TEST_F(ShellDisplay, EventsReachListenersUntilTheyUnlisten) {
  auto id = script(call_js("plugin:event|listen", "{event: 'engine', handler: 5}"))["ok"];
  // Emitted from another thread and joined before waiting, so delivery does not depend on emitting
  // on the main thread.
  std::thread([this] {
    app_->emit("engine", {{"message", "Ads paused."}, {"data", nullptr}});
  }).join();
  // Nothing listens for "other", so exactly one message is expected.
  app_->emit("other", 1);
  ASSERT_TRUE(run_until([&] { return script("return window.received.length;") == 1; }));
  EXPECT_EQ(
      script("return window.received[0];"),
      nlohmann::json::array({5,
                             {{"event", "engine"},
                              {"id", id},
                              {"payload", {{"message", "Ads paused."}, {"data", nullptr}}}}}));

  EXPECT_EQ(
      script(call_js("plugin:event|unlisten", "{event: 'engine', eventId: " + id.dump() + "}")),
      ok(nullptr));
  app_->emit("engine", 2);
  // Since echo is answered after the earlier emit has been handled, the count below would already
  // include any message that emit delivered.
  script(call_js("echo"));  // answered after the emit has been handled
  EXPECT_EQ(script("return window.received.length;"), 1);
}

TEST_F(ShellDisplay, AnEventForOneWindowReachesOnlyThatWindow) {
  Window* side = open("side");
  const char* listen = "{event: 'engine', handler: 5}";
  ASSERT_TRUE(script(call_js("plugin:event|listen", listen))["ok"].is_number_integer());
  ASSERT_TRUE(script(call_js("plugin:event|listen", listen), side)["ok"].is_number_integer());
  std::thread([this] { EXPECT_TRUE(app_->emit_to("side", "engine", "to side")); }).join();
  // An emit to a label with no window still reports true and reaches no page.
  EXPECT_TRUE(app_->emit_to("gone", "engine", "to nobody"));
  ASSERT_TRUE(run_until([&] { return script("return window.received.length;", side) == 1; }));
  EXPECT_EQ(script("return window.received[0][1].payload;", side), "to side");
  script(call_js("echo"));  // answered after both emits have been handled
  // main also listened for engine but, the emits having targeted side and an absent label,
  // received nothing.
  EXPECT_EQ(script("return window.received.length;"), 0);
}

TEST_F(ShellDisplay, ALastingEventReachesEachLaterListenerOfItsWindowAlsoAfterAReload) {
  Window* side = open("side");
  const char* listen = "{event: 'engine', handler: 5}";
  // Emitted before any listener exists; the payload is held and delivered to each later listener
  // in main.
  app_->emit_lasting_to("main", "engine", "held");
  auto id = script(call_js("plugin:event|listen", listen))["ok"];
  ASSERT_TRUE(id.is_number_integer());
  ASSERT_TRUE(script(call_js("plugin:event|listen", "{event: 'other', handler: 6}"))["ok"]
                  .is_number_integer());
  // side's listener must stay silent because the lasting event was emitted to main only, as
  // checked at the end.
  ASSERT_TRUE(script(call_js("plugin:event|listen", listen), side)["ok"].is_number_integer());
  ASSERT_TRUE(run_until([&] { return script("return window.received.length;") == 1; }));
  EXPECT_EQ(script("return window.received[0];"),
            nlohmann::json::array({5, {{"event", "engine"}, {"id", id}, {"payload", "held"}}}));

  // Emitted again: the page listening now hears it at once, and the new payload is kept.
  app_->emit_lasting_to("main", "engine", "held again");
  ASSERT_TRUE(run_until([&] { return script("return window.received.length;") == 2; }));
  EXPECT_EQ(script("return window.received[1][1].payload;"), "held again");

  // Marks the current document so the wait below can recognise the reloaded one by window.before
  // being absent.
  script("window.before = true; return null;");
  webkit_web_view_reload(main_->web_view());
  ASSERT_TRUE(run_until([&] {
    auto page = run_script(*main_, "return window.before ?? false;");
    return page && *page == false && !webkit_web_view_is_loading(main_->web_view());
  }));
  // A listener registered after the reload gets the latest held payload under its own new id.
  auto again = script(call_js("plugin:event|listen", listen))["ok"];
  ASSERT_TRUE(run_until([&] { return script("return window.received.length;") == 1; }));
  EXPECT_EQ(
      script("return window.received[0];"),
      nlohmann::json::array({5, {{"event", "engine"}, {"id", again}, {"payload", "held again"}}}));
  script(call_js("echo"));  // answered after anything still on its way
  EXPECT_EQ(script("return window.received.length;"), 1);
  EXPECT_EQ(script("return window.received.length;", side), 0);
}

TEST_F(ShellDisplay, ChannelStreamsMessagesInOrderBeforeTheAnswer) {
  EXPECT_EQ(script(R"(
    const answer = await window.call('stream', {progress: {channel: 9}});
    await new Promise((r) => setTimeout(r, 50));
    return [answer, window.received];)"),
            nlohmann::json::parse(R"([{"ok": "done"}, [[9, 1], [9, 2], [9, 3], [9, 4], [9, 5]]])"));
  // A plain number is not accepted as a channel.
  EXPECT_EQ(script(call_js("stream", "{progress: 3}")),
            error("Invalid argument \"progress\" for command \"stream\": expected a channel."));
}

// A restart ends the loop and is carried out only when the program asks, once its own threads
// have ended: run() returns instead of replacing the program.
TEST_F(ShellDisplay, ARestartEndsTheLoopAndWaitsForTheProgramToCarryItOut) {
  bool hook_ran = false;
  app_->before_restart([&] { hook_ran = true; });
  // The target path does not exist, so restart_now fails with its error while the before-restart
  // hook still runs.
  app_->restart_into("/nonexistent/orvane");
  auto ended = app_->run();
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(*ended, 0);
  EXPECT_TRUE(app_->restart_pending());
  EXPECT_FALSE(hook_ran);
  EXPECT_EQ(app_->restart_now(), "The application cannot be restarted.");
  EXPECT_TRUE(hook_ran);
}

TEST_F(ShellDisplay, AnExitEndsTheLoopWithoutARestart) {
  app_->exit(3);
  auto ended = app_->run();
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(*ended, 3);
  EXPECT_FALSE(app_->restart_pending());
}

// Resetting and starting again builds a new app over the same data folder; the stored value must
// be read back.
TEST_F(ShellDisplay, LocalStorageSurvivesARestart) {
  script("localStorage.setItem('workspace', 'kept'); return null;");
  app_.reset();
  start();
  EXPECT_EQ(script("return localStorage.getItem('workspace');"), "kept");
}

}  // namespace
}  // namespace orvane::shell
