/*
 * Tests the preferences_set command on a DeliveryTest fixture. Each test builds an app state,
 * sometimes with delivery already running, and sends one JSON preferences record. It then checks
 * the answer, the saved record in memory and on disk, the delivery generation, and the pause,
 * hide, enable and arm counts recorded on the ports. The fixture's clock is shifted so the local
 * hour reads 12, which decides whether quiet hours start now.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "desktop/delivery/preferences_set.h"
#include "desktop/delivery/tests/delivery_fixture.h"

namespace orvane::delivery {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Fixture that fixes the local hour and adds helpers to start running delivery, send a record and
// read the policy-review flag.
class PreferencesSetTest : public testing::DeliveryTest {
 protected:
  // The local hour is 12 from here on.
  void SetUp() override { clock.set_utc_offset(12h); }

  // Delivery running with these saved preferences.
  void build_running(const std::function<void(core::Preferences&)>& saved_as = {}) {
    // Saved preferences start enabled, and the caller's hook may then change any field before the
    // state is built.
    build([&](shell::AppStateInit& init) {
      init.saved.preferences.enabled = true;
      if (saved_as) saved_as(init.saved.preferences);
    });
    // Moves the generation into its running value, 3; the restart cases below expect 5 afterwards
    // and the others expect 3 unchanged.
    state->delivery_generation.conditional_enable(0);  // 3
  }

  // Drives the command to its end. If run gives nothing back, this records a failure and answers
  // "unfinished", so the test's comparison fails instead of reading an empty optional.
  std::expected<void, std::string> set(json preferences) {
    auto answer = run(preferences_set(state, ports, std::move(preferences)));
    EXPECT_TRUE(answer.has_value()) << "the command did not finish";
    return answer.value_or(std::unexpected(std::string("unfinished")));
  }

  // Reads the policy_review flag under its lock.
  bool policy_review() {
    return state->policy_review.with([](bool& flag) { return flag; });
  }
};

// Interval values 0 and 6 are refused, while 3, 4 and 5 are accepted elsewhere. quiet_end 24 is
// refused, and mode "Card" is refused although "card" is accepted. None of these refusals may
// clear the flag, pause, or log.
TEST_F(PreferencesSetTest, RefusesBadRecordsBeforeClearingThePolicyFlag) {
  build();
  *state->policy_review.lock() = true;
  const std::vector<json> refused = {{{"display_interval_minutes", 0}},
                                     {{"display_interval_minutes", 6}},
                                     {{"quiet_end", 24}},
                                     {{"mode", "Card"}}};
  for (const json& preferences : refused) {
    EXPECT_EQ(set(preferences), std::unexpected(std::string("invalid_preferences"))) << preferences;
  }
  // 256 fails while the argument is being read, so it gets the command's argument error instead of
  // "invalid_preferences".
  const auto unreadable = set({{"display_interval_minutes", 256}});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_TRUE(unreadable.error().starts_with(
      "Invalid argument \"preferences\" for command \"preferences_set\""))
      << unreadable.error();
  EXPECT_TRUE(policy_review());
  EXPECT_EQ(ports->pauses, 0);
  EXPECT_TRUE(log_messages().empty());

  // Any accepted record clears the policy-review flag, even one that disables delivery.
  EXPECT_TRUE(set({{"enabled", false}}).has_value());
  EXPECT_FALSE(policy_review());
}

// A running delivery restarts only when the style changes or when newly set quiet hours cover the
// current local hour. Every other change is saved in place and logged as saved without a restart.
TEST_F(PreferencesSetTest, WhileRunningRestartsOnlyForStyleOrQuietHoursThatStartNow) {
  struct Case {
    std::string name;
    void (*saved_as)(core::Preferences&);
    json next;
    bool restart;
  };
  // Quiet hours 9 to 17 already saved, so sending an unchanged record starts nothing new even
  // though 12 falls inside them.
  auto noon_quiet = [](core::Preferences& p) {
    p.quiet = true;
    p.quiet_start = 9;
    p.quiet_end = 17;
  };
  // The night case leaves quiet_start and quiet_end at their defaults, which do not cover hour 12,
  // so turning quiet on restarts nothing.
  const std::vector<Case> cases = {
      {"menu to card", nullptr, {{"enabled", true}, {"mode", "card"}}, true},
      {"interval only", nullptr, {{"enabled", true}, {"display_interval_minutes", 5}}, false},
      {"sound only", nullptr, {{"enabled", true}, {"sound", false}}, false},
      {"quiet hours over noon",
       nullptr,
       {{"enabled", true}, {"quiet", true}, {"quiet_start", 9}, {"quiet_end", 17}},
       true},
      {"quiet hours at night", nullptr, {{"enabled", true}, {"quiet", true}}, false},
      {"quiet hours ended", noon_quiet, {{"enabled", true}}, false},
  };
  // Each case rebuilds the state, so counters and the generation start fresh.
  for (const Case& c : cases) {
    build_running(c.saved_as);
    EXPECT_TRUE(set(c.next).has_value()) << c.name;
    // A restart moves the generation from 3 to 5, hides once and bumps test_epoch once. Without a
    // restart none of these change.
    EXPECT_EQ(state->delivery_generation.read(), c.restart ? 5u : 3u) << c.name;
    EXPECT_EQ(ports->hides, c.restart ? 1 : 0) << c.name;
    EXPECT_EQ(state->test_epoch.load(), c.restart ? 1u : 0u) << c.name;
    EXPECT_EQ(logged("enabled preferences saved without restarting delivery"), !c.restart)
        << c.name;
    // The saved record equals the sent record as parsed, and the file on disk matches memory.
    EXPECT_EQ(saved().preferences, *core::read_preferences(c.next)) << c.name;
    EXPECT_EQ(shell::read_saved_record_file(state->saved_path)->preferences, saved().preferences);
    // No case pauses, because the pause only happens when enabled turns false.
    EXPECT_EQ(ports->pauses, 0) << c.name;
  }
}

// The request is logged with its enabled flag, style and interval in minutes.
TEST_F(PreferencesSetTest, LogsTheRequest) {
  build_running();
  EXPECT_TRUE(set({{"enabled", true}, {"mode", "card"}, {"display_interval_minutes", 3}}));
  EXPECT_TRUE(logged("preferences requested: enabled=true, style=card, interval=3m"));
}

// A pause from the status menu while the command works out the restart: delivery stays
// paused and is saved as paused, whether or not the change needed a restart.
TEST_F(PreferencesSetTest, APauseThatLandsMeanwhileIsNotUndone) {
  // One record needs a restart and one does not; the pause must survive both.
  for (const json& next : {json{{"enabled", true}, {"mode", "card"}},
                           json{{"enabled", true}, {"display_interval_minutes", 4}}}) {
    build_running();
    bool paused = false;
    // Fires when the command reads the local hour, pausing from the side exactly once.
    hooked.on_local_hour = [&] {
      if (!std::exchange(paused, true)) (void)ports->pause_delivery();
    };
    // The command notices the pause and answers kRemainPaused instead of re-enabling, and the
    // pause shows in memory and on disk.
    EXPECT_EQ(set(next), std::unexpected(std::string(kRemainPaused))) << next;
    hooked.on_local_hour = nullptr;
    EXPECT_TRUE(paused);
    EXPECT_FALSE(shell::DeliveryGeneration::is_enabled(state->delivery_generation.read())) << next;
    EXPECT_FALSE(saved().preferences.enabled) << next;
    EXPECT_FALSE(shell::read_saved_record_file(state->saved_path)->preferences.enabled) << next;
  }
}

// Disabling pauses and hides, turns the generation off, saves the other fields too, and never
// enables.
TEST_F(PreferencesSetTest, DisablingPausesSavesAndAnswersNull) {
  build_running();
  EXPECT_TRUE(set({{"enabled", false}, {"sound", false}}).has_value());
  EXPECT_EQ(ports->pauses, 2);  // at once, and again under the lock
  EXPECT_EQ(ports->hides, 1);
  EXPECT_FALSE(shell::DeliveryGeneration::is_enabled(state->delivery_generation.read()));
  EXPECT_FALSE(saved().preferences.enabled);
  EXPECT_FALSE(saved().preferences.sound);
  EXPECT_TRUE(ports->enables.empty());
}

// With account_lock held elsewhere, the pause still happens at once, but the answer and the save
// wait for the lock. clock.advance(0ms) runs only the work that is ready.
TEST_F(PreferencesSetTest, DisablingTakesEffectWhileAnotherAccountOperationRuns) {
  build_running();
  auto held = state->account_lock.try_lock();
  ASSERT_TRUE(held.has_value());
  std::optional<std::expected<void, std::string>> answer;
  asio::co_spawn(tasks, preferences_set(state, ports, {{"enabled", false}}),
                 [&](std::exception_ptr, std::expected<void, std::string> a) { answer = a; });
  clock.advance(0ms);
  EXPECT_EQ(ports->pauses, 1);
  EXPECT_FALSE(shell::DeliveryGeneration::is_enabled(state->delivery_generation.read()));
  EXPECT_FALSE(answer.has_value());
  held->unlock();
  clock.advance(0ms);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value());
  EXPECT_FALSE(saved().preferences.enabled);
}

// Delivery starts paused. Enabling pauses once, enables with the generation read after that pause
// (2), arms once and saves the new style.
TEST_F(PreferencesSetTest, EnablingFromPausedRegistersThenArms) {
  build();
  EXPECT_TRUE(set({{"enabled", true}, {"mode", "card"}}).has_value());
  EXPECT_EQ(ports->pauses, 1);
  EXPECT_EQ(ports->enables, (std::vector<std::uint64_t>{2}));  // read after the pause
  EXPECT_EQ(ports->arms, 1);
  EXPECT_TRUE(shell::DeliveryGeneration::is_enabled(state->delivery_generation.read()));
  EXPECT_TRUE(saved().preferences.enabled);
  EXPECT_EQ(saved().preferences.mode, "card");
  EXPECT_TRUE(logged("delivery enabled; waiting for an eligible ad"));
}

// A failed enable answers with the port's error text. The other fields are still saved, enabled
// stays false on disk, and nothing is armed.
TEST_F(PreferencesSetTest, AFailedEnableAnswersItsErrorAndStaysSavedAsPaused) {
  build();
  ports->enable_error = "Service unavailable.";
  EXPECT_EQ(set({{"enabled", true}, {"mode", "card"}}),
            std::unexpected(std::string("Service unavailable.")));
  EXPECT_FALSE(saved().preferences.enabled);
  EXPECT_EQ(saved().preferences.mode, "card");
  EXPECT_FALSE(shell::read_saved_record_file(state->saved_path)->preferences.enabled);
  EXPECT_EQ(ports->arms, 0);
}

// A failed pause answers its error and leaves enabled saved as true.
TEST_F(PreferencesSetTest, AFailedPauseAnswersItsError) {
  build_running();
  ports->pause_error = "The operation could not be completed.";
  EXPECT_EQ(set({{"enabled", false}}),
            std::unexpected(std::string("The operation could not be completed.")));
  EXPECT_TRUE(saved().preferences.enabled);
}

}  // namespace
}  // namespace orvane::delivery
