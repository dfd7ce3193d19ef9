// An application state on a manual clock with fake native and control ports, for driving the
// engine, its tasks and the preferences command on the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/notifier.h"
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

// Records every call; pause and enable change the state the way the delivery controls do.
class FakePorts final : public DeliveryPorts {
 public:
  explicit FakePorts(shell::AppState& state) : state_(state) {}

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

  // Polls take the queued samples first, then read `steady`.
  std::deque<NativeSample> samples;
  NativeSample steady;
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
  shell::AppState& state_;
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

}  // namespace orvane::delivery::testing
