#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "desktop/native/tests/native_fixture.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/one_shot.h"
#include "platform/runtime/tests/test_loop.h"
#include "testing/support/temp_dir.h"

namespace orvane::bridge {

// A headless native layer, an application state over a headless application, and a task loop
// on the test's thread, which is also the main thread.
class BridgeTest : public native::NativeTest {
 public:
  void SetUp() override {
    NativeTest::SetUp();
    init_enabled();
    state = make_state();
  }
  void TearDown() override {
    app->dispatcher.drop_pending();  // a queued closure holds the state, which holds the app
    NativeTest::TearDown();
  }

  std::shared_ptr<shell::AppState> make_state(
      shell::GateStatus gate = shell::GateStatus::supported) {
    shell::AppStateInit init =
        shell::testing::headless_state_init(app, clock, loop.context.get_executor(), dir.path());
    init.macos_gate.status = gate;
    return std::make_shared<shell::AppState>(std::move(init));
  }

  // Starts the call as a task and runs it up to its wait for the main thread.
  template <typename T>
  std::shared_ptr<std::optional<T>> start(asio::awaitable<T> call) {
    auto answer = std::make_shared<std::optional<T>>();
    loop.spawn(await_into(std::move(call), answer));
    loop.run_ready();
    return answer;
  }

  // The call's answer once the main thread ran what was posted.
  template <typename T>
  std::optional<T> run(asio::awaitable<T> call) {
    auto answer = start(std::move(call));
    app->dispatcher.run_pending();
    loop.run_ready();
    return *answer;
  }

  std::shared_ptr<shell::testing::HeadlessApp> app =
      std::make_shared<shell::testing::HeadlessApp>();
  runtime::testing::TestLoop loop;
  runtime::ManualClock clock{loop.context};
  testing_support::TempDir dir;
  std::shared_ptr<shell::AppState> state;

 private:
  template <typename T>
  static asio::awaitable<void> await_into(asio::awaitable<T> call,
                                          std::shared_ptr<std::optional<T>> answer) {
    *answer = co_await std::move(call);
  }
};

}  // namespace orvane::bridge
