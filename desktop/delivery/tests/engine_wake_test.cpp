// The engine's backend requests and creative preparations on four worker threads: the wake-up
// that a finished task gives comes only once its result can be taken, so the pass it starts
// reads the result instead of waiting for the next tick.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/delivery/delivery_requests.h"
#include "desktop/delivery/pending_display.h"
#include "desktop/delivery/tests/delivery_fixture.h"
#include "platform/runtime/spawn.h"
#include "platform/runtime/workers.h"

namespace orvane::delivery::testing {
namespace {

using namespace std::chrono_literals;
using Finished = std::function<bool()>;

constexpr int kRounds = 200;

// One round: the check of the task, published by the test right after starting it, and what
// the woken look found.
struct Look {
  Finished finished;
  std::atomic<bool> published{false};
  std::promise<bool> seen;
};

// As the idle engine does: one wait for a wake-up, then a look at the task.
asio::awaitable<void> look_when_woken(runtime::Notifier& wake, std::shared_ptr<Look> look) {
  co_await wake.wait();
  while (!look->published.load(std::memory_order_acquire)) std::this_thread::yield();
  look->seen.set_value(look->finished());
}

class EngineWakeTest : public DeliveryTest {
 protected:
  void SetUp() override {
    build([&](shell::AppStateInit& init) { init.executor = workers.executor(); });
    ports->backend["begin"] = [](const BackendCall&) -> std::optional<ActionReply> {
      return nlohmann::json{{"state", "displaying"}};
    };
  }

  // Rounds whose wake-up came before the task counted as finished.
  int early_wake_ups(const std::function<Finished()>& start) {
    int early = 0;
    for (int round = 0; round < kRounds; ++round) {
      auto look = std::make_shared<Look>();
      auto answer = look->seen.get_future();
      runtime::spawn(workers.executor(), look_when_woken(state->engine_notifier, look));
      look->finished = start();
      look->published.store(true, std::memory_order_release);
      if (answer.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "no wake-up in round " << round;
        return early + 1;
      }
      if (!answer.get()) ++early;
      look->finished = nullptr;  // the task goes here, on the test's thread
    }
    return early;
  }

  static nlohmann::json placement() { return {{"id", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"}}; }

  runtime::Workers workers{4};
  const core::Preferences preferences;
  const std::string device_id = "device";
  const PassFlags flags;
  ServerCheck server_check;
  WaitingReason waiting_reason;
};

TEST_F(EngineWakeTest, AFinishedTaskWakesTheEngineOnlyOnceItsResultCanBeTaken) {
  struct Case {
    std::string name;
    std::function<Finished()> start;
  };
  const std::vector<Case> cases = {
      {"a backend request",
       [this] {
         auto request = std::make_shared<RequestTask<ActionReply>>(
             send_delivery_action(state, ports, "begin", placement_body(device_id, placement())));
         return Finished([request] { return request->finished(); });
       }},
      {"a creative preparation",
       [this] {
         EnginePass pass{.state = state,
                         .ports = ports,
                         .engine_start = clock.now(),
                         .preferences = preferences,
                         .device_id = device_id,
                         .now_ms = 0,
                         .flags = flags,
                         .server_check = server_check,
                         .waiting_reason = waiting_reason};
         auto pending = std::make_shared<PendingDisplay>(
             prepare_reserved(device_id, "card", 3, placement(), false, pass));
         return Finished([pending] { return std::get<Preparing>(pending->stage).task.finished(); });
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(early_wake_ups(c.start), 0) << c.name;
  }
}

}  // namespace
}  // namespace orvane::delivery::testing
