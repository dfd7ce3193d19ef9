// The update commands' world: the stand-in backend serving a manifest and packages signed
// with a key made for the test, an AppState whose client reaches it, the manual clock, and
// doubles for the application's operations (pausing, hiding, events, install and restart).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "desktop/updates/update_settings.h"
#include "platform/runtime/manual_clock.h"
#include "platform/updater/testing/test_signer.h"
#include "testing/backend/stand_in.h"
#include "testing/support/temp_dir.h"

namespace orvane::updates::testing {

using Answer = std::expected<nlohmann::json, std::string>;

// The one answer of a task the test started.
class Pending {
 public:
  bool done() const { return state_->answer.has_value(); }
  const Answer& answer() const { return *state_->answer; }

 private:
  friend class UpdateTest;
  struct State {
    std::optional<Answer> answer;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline constexpr const char* kRunning = "0.1.6";
// A port of 127.0.0.1 that refuses connections: the updater's requests sent there are offline.
inline constexpr std::uint16_t kNothingListens = 1;

}  // namespace orvane::updates::testing

namespace std {
// Failed expectations name the answer's text or value.
inline void PrintTo(const orvane::updates::testing::Answer& answer, std::ostream* out) {
  *out << (answer ? answer->dump() : "error: " + answer.error());
}
}  // namespace std

namespace orvane::updates::testing {

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The release path of `version` on the stand-in's host, without its port.
  std::string package_address(std::string_view version) const;
  // A small install tree of `version`.
  std::vector<std::uint8_t> package_of(std::string_view version) const;
  std::string signature_of(std::span<const std::uint8_t> package, std::string_view version) const;
  // Publishes `version`: its package stored and signed, the manifest naming both. `change`
  // adjusts the manifest first.
  void publish(std::string_view version, const std::function<void(nlohmann::json&)>& change = {},
               std::string_view content_length = {});
  nlohmann::json manifest_of(std::string_view version) const;

  Pending start_check();
  Pending start_install(std::string version);
  Answer check();
  Answer install(std::string version);
  // Runs the test thread's tasks and the main-thread queue (real time, at most `limit`).
  bool run_until(const std::function<bool()>& ready,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool has_pending() {
    return state_->updates.pending.with([](auto& p) { return p.has_value(); });
  }

  std::vector<nlohmann::json> progress();
  std::vector<std::pair<std::string, nlohmann::json>> engine_events();

  testing_support::TempDir folder_;
  std::unique_ptr<test_backend::StandIn> backend_;
  updater::testing::TestKey key_ = updater::testing::make_test_key();
  std::shared_ptr<shell::testing::HeadlessApp> app_;
  asio::io_context tasks_;
  runtime::ManualClock clock_{tasks_};
  std::shared_ptr<shell::AppState> state_;
  UpdateSettings settings_;

  // The doubles' records and switches.
  std::mutex mutex_;
  std::vector<nlohmann::json> progress_;
  std::atomic<int> pauses_{0};
  std::atomic<int> hides_{0};
  std::atomic<int> restarts_{0};
  std::optional<std::string> pause_error_;
  bool hide_fails_ = false;
  bool install_fails_ = false;
  std::vector<std::uint8_t> installed_;  // the package the install port was given
  std::string installed_version_;
  std::set<std::string, std::less<>> rolled_back_;  // versions the install tree recorded
};

}  // namespace orvane::updates::testing
