// The account tests' world: the stand-in backend, a native layer over headless drivers with
// the Keychain in memory, an AppState pointed at the stand-in, and doubles for pausing
// delivery and hiding the placement. Tasks run on the test thread's own context under a
// ManualClock, or on real workers with the real clock (AccountWorkersTest).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/account/session.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/real_clock.h"
#include "platform/runtime/workers.h"
#include "platform/secrets/memory_store.h"
#include "testing/backend/stand_in.h"
#include "testing/support/temp_dir.h"

namespace orvane::account::testing {

// The one result of a task the test started, from whichever thread it ends on.
template <class T>
class Awaited {
 public:
  bool done() const {
    std::lock_guard lock(state_->mutex);
    return state_->completions > 0;
  }
  int completions() const {
    std::lock_guard lock(state_->mutex);
    return state_->completions;
  }
  bool threw() const {
    std::lock_guard lock(state_->mutex);
    return state_->threw;
  }
  // Precondition: done() and not threw().
  T value() const {
    std::lock_guard lock(state_->mutex);
    return *state_->value;
  }

  void complete(std::exception_ptr failure, T value) {
    std::lock_guard lock(state_->mutex);
    if (failure) {
      state_->threw = true;
    } else {
      state_->value = std::move(value);
    }
    ++state_->completions;
  }

 private:
  struct State {
    std::mutex mutex;
    std::optional<T> value;
    int completions = 0;
    bool threw = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <class T>
Awaited<T> start(asio::any_io_executor executor, asio::awaitable<T> operation,
                 asio::cancellation_slot slot = {}) {
  Awaited<T> awaited;
  asio::co_spawn(
      asio::make_strand(executor), std::move(operation),
      asio::bind_cancellation_slot(slot, [awaited](std::exception_ptr failure, T value) mutable {
        awaited.complete(failure, std::move(value));
      }));
  return awaited;
}

class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Whether tasks run on real worker threads (with the real clock) instead of the test thread.
  virtual bool on_workers() const { return false; }
  runtime::Clock& clock();
  asio::any_io_executor executor();

  // Builds the state; `adjust` changes the init first. The session cache then holds
  // `session` (when given) under `generation`.
  void build_state(std::optional<Session> session, std::uint64_t generation = 7,
                   const std::function<void(shell::AppStateInit&)>& adjust = {});
  // A fresh stand-in session, cached (and saved in the Keychain) with this lifetime left; its
  // server side (ids, first tokens) is in server_session_.
  Session sign_in(std::int64_t seconds_left = 3600, std::uint64_t generation = 7);

  // Runs the test thread's tasks and the main-thread queue (real time, at most `limit`, which
  // only ends a hang) until `ready` holds.
  bool run_until(const std::function<bool()>& ready,
                 std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Runs until the stand-in's log has an entry of `route` with `outcome`.
  bool run_until_logged(std::string_view route, std::string_view outcome);
  template <class T>
  T finish(const Awaited<T>& awaited) {
    EXPECT_TRUE(run_until([&] { return awaited.done(); })) << "the task did not end";
    EXPECT_FALSE(awaited.threw());
    return awaited.done() && !awaited.threw() ? awaited.value() : T{};
  }

  // The cache as it is now (taken with try_lock: the test calls it while no task holds it).
  SessionCache cache();
  void set_cache(SessionCache cache);
  std::optional<Session> keychain_session();
  std::size_t exchanges();
  // Whether a line of the diagnostic log carries exactly this message after its time.
  bool logged_message(std::string_view message);
  // How many lines of the diagnostic log carry this message.
  std::size_t log_count(std::string_view message);
  // The messages of the "engine" events sent so far, in order.
  std::vector<std::string> engine_messages();

  testing_support::TempDir folder_;
  std::unique_ptr<test_backend::StandIn> backend_;
  test_backend::SessionTokens server_session_;
  std::shared_ptr<secrets::MemoryStore> keychain_;
  std::shared_ptr<shell::testing::HeadlessApp> app_;
  asio::io_context tasks_;
  runtime::ManualClock manual_clock_{tasks_};
  runtime::RealClock real_clock_;
  std::unique_ptr<runtime::Workers> workers_;
  std::shared_ptr<shell::AppState> state_;
  std::atomic<int> pauses_{0};
  std::atomic<int> hides_{0};
};

class AccountWorkersTest : public AccountTest {
 protected:
  bool on_workers() const override { return true; }
};

}  // namespace orvane::account::testing
