// An application state on a manual clock with fake native and control ports, for driving the
// engine, its tasks and the preferences command on the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/native/codes.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/notifier.h"
#include "platform/runtime/one_shot.h"
#include "platform/runtime/spawn.h"
#include "testing/support/temp_dir.h"

namespace orvane::delivery::testing {

// The manual clock, with a hook run whenever the local hour is read.
class HookedClock final : public runtime::Clock {
 public:
  explicit HookedClock(runtime::ManualClock& clock) : clock_(clock) {}
  runtime::Instant now() const override { return clock_.now(); }
  runtime::WallTime wall_now() const override { return clock_.wall_now(); }
  int local_hour() const override {
    if (on_local_hour) on_local_hour();
    return clock_.local_hour();
  }
  asio::awaitable<void> sleep_until(runtime::Instant deadline) override {
    return clock_.sleep_until(deadline);
  }
  std::function<void()> on_local_hour;

 private:
  runtime::ManualClock& clock_;
};

// One backend action call as the fake received it.
struct BackendCall {
  std::string action;
  nlohmann::json payload;
  std::uint64_t at_ms = 0;  // the state's elapsed time when sent
  bool ended = false;       // answered, or abandoned by its caller
  std::optional<runtime::OneShotSender<ActionReply>> answer;  // set while it waits
};

// Records every call; pause and enable change the state the way the delivery controls do.
// Backend actions are answered by `backend[action]` at once, or wait for answer(). Every
// poll checks what must always hold between passes; a violation fails the test.
class FakePorts final : public DeliveryPorts {
 public:
  explicit FakePorts(shell::AppState& state);

  asio::awaitable<std::optional<NativeSample>> poll_native_state() override;
  asio::awaitable<bool> hide() override;
  asio::awaitable<bool> arm() override;
  asio::awaitable<bool> activate_app() override;
  std::expected<void, std::string> pause_delivery() override;
  asio::awaitable<std::expected<void, std::string>> enable_delivery(
      std::uint64_t expected_generation) override;
  void emit_engine_event(std::string_view message, const nlohmann::json& data) override;
  asio::awaitable<ActionReply> call_backend_action(std::string action,
                                                   nlohmann::json payload) override;
  asio::awaitable<PreparedOrRefused> prepare_creative(std::string mode, bool sound,
                                                      nlohmann::json placement) override;
  asio::awaitable<bool> show_prepared_placement(bridge::PreparedCreative creative,
                                                std::uint64_t generation) override;

  std::vector<std::string> messages() const;

  // Answers the oldest waiting call of `action`; false when none waits.
  bool answer(std::string_view action, ActionReply reply);
  std::vector<const BackendCall*> calls_of(std::string_view action) const;
  std::size_t waiting(std::string_view action) const;
  // Every waiting call is answered with a closed channel, as a dropped connection would be.
  void hang_up();
  // Images made by preparation and not yet released.
  int images_held() const;

  // What a call of the action is answered with at once; nothing leaves it waiting.
  std::map<std::string, std::function<std::optional<ActionReply>(const BackendCall&)>, std::less<>>
      backend;
  // How long the backend takes to give a scripted answer to the action.
  std::map<std::string, runtime::Duration, std::less<>> backend_delay;
  std::deque<BackendCall> calls;

  // Preparation gives a creative with an image, or `prepare_error`; while `hold_prepare` is
  // set it waits for `release_prepare`.
  std::optional<std::string> prepare_error;
  bool hold_prepare = false;
  runtime::Notifier release_prepare;
  int preparations = 0;
  int preparations_ended = 0;
  int images_made = 0;

  // Shows succeed while the generation is current, unless `show_result` is false.
  bool show_result = true;
  struct Shown {
    std::string placement;
    std::uint64_t generation = 0;
    bool card = false;
  };
  std::vector<Shown> shows;

  // Polls take the queued samples first, then read `steady`.
  std::deque<NativeSample> samples;
  NativeSample steady;
  // The next poll takes this long (the engine reads its time after the poll).
  runtime::Duration next_poll_delay{0};
  bool poll_fails = false;
  bool activate_result = true;
  std::optional<std::string> pause_error;
  std::optional<std::string> enable_error;
  // While set, enable waits for `release_enable`.
  bool hold_enable = false;
  runtime::Notifier release_enable;

  int polls = 0;
  int hides = 0;
  int arms = 0;
  int activations = 0;
  int pauses = 0;
  std::vector<std::uint64_t> enables;  // the expected generations passed in
  std::vector<std::pair<std::string, nlohmann::json>> events;

 private:
  bridge::PreparedCreative prepared(std::string mode, bool sound, const nlohmann::json& placement);
  void check_between_passes();
  void check_cancel(const BackendCall& call);
  void note_reply(const BackendCall& call, const ActionReply& reply);

  shell::AppState& state_;
  int released_at_start_ = 0;
  bool quit_polled_ = false;
  std::vector<nlohmann::json> ended_placements_;  // completed or ended: never cancelled
};

class DeliveryTest : public ::testing::Test {
 protected:
  DeliveryTest();

  // Builds the state (after `change` adjusts its start values) and its fake ports.
  void build(const std::function<void(shell::AppStateInit&)>& change = {});

  void spawn(asio::awaitable<void> task) { runtime::spawn(tasks.get_executor(), std::move(task)); }

  // Runs a task to its end (or as far as it gets without the clock moving).
  template <typename T>
  std::optional<T> run(asio::awaitable<T> task) {
    auto result = std::make_shared<std::optional<T>>();
    asio::co_spawn(tasks, std::move(task), [result](std::exception_ptr failure, T value) {
      if (failure) std::rethrow_exception(failure);
      *result = std::move(value);
    });
    clock.advance(runtime::Duration(0));
    return *result;
  }

  // The same for a task without a result: whether it ended.
  bool finish(asio::awaitable<void> task) {
    auto ended = std::make_shared<bool>(false);
    asio::co_spawn(tasks, std::move(task), [ended](std::exception_ptr failure) {
      if (failure) std::rethrow_exception(failure);
      *ended = true;
    });
    clock.advance(runtime::Duration(0));
    return *ended;
  }

  bool logged(std::string_view message);
  std::vector<std::string> log_messages();
  shell::Saved saved();

  // The test's tasks run here, on the test's thread, whenever the clock is advanced.
  asio::io_context tasks;
  runtime::ManualClock clock;
  HookedClock hooked{clock};
  testing_support::TempDir folder;
  std::shared_ptr<shell::testing::HeadlessApp> app;
  std::shared_ptr<shell::AppState> state;
  std::shared_ptr<FakePorts> ports;
};

// The engine on the test's context, with delivery enabled (saved and generation) and a ready
// machine; a test that has not quit quits at its end, and nothing may be left behind.
inline constexpr std::uint32_t kReady =
    native::NativeStatus::awake | native::NativeStatus::unlocked |
    native::NativeStatus::recently_active | native::NativeStatus::menu_bar_available;

class EngineTest : public DeliveryTest {
 protected:
  void build_enabled(const std::function<void(shell::AppStateInit&)>& change = {});
  void start();
  // What the status menu does: the choice waits for the poll, and the callback wakes the engine.
  void choose(native::ControlAction chosen, native::NativeSignal signal);
  void TearDown() override;
  // Ends this engine as TearDown does, for the next case of a table to build its own.
  void end_case() { TearDown(); }

  bool ended = false;
  // Handed to the engine by start().
  std::function<void()> after_first_pass;
};

}  // namespace orvane::delivery::testing
