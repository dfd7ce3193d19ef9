/*
 * Drives the native layer's system observers by posting events through the headless system driver,
 * then reads the outcome from ov_status bits and the recorded signals. It covers observer
 * registration on init, and how sleep, screen lock and loss of session activity take a shown
 * placement away. It also checks that system sleep and screen sleep each end only with their own
 * wake, and that a returning network is reported once. Several tests call install_headless inside
 * a loop, so each case starts from a fresh layer with no signals recorded.
 */
#include "desktop/native/tests/native_fixture.h"

namespace orvane::native {
namespace {

constexpr std::uint32_t interrupted = NativeStatus::interrupted;
constexpr std::uint32_t restored = NativeStatus::network_restored;

using ObserversTest = NativeTest;

TEST_F(ObserversTest, InitRegistersTheObserversAndThePathMonitorOnce) {
  init();
  EXPECT_EQ(system->observer_count(), 1u);
  EXPECT_EQ(system->path_observer_count(), 1u);
  // A second init registers the session observers again, but the network path monitor stays at
  // one.
  ov_init(nullptr, 0);
  EXPECT_EQ(system->observer_count(), 2u) << "session observers on every init";
  EXPECT_EQ(system->path_observer_count(), 1u);
}

TEST_F(ObserversTest, LosingTheScreenHidesThePlacementReportsOnceAndRaisesSignal5) {
  struct Case {
    system::Event event;
    bool asleep;
  } cases[] = {{system::Event::will_sleep, true},
               {system::Event::screens_did_sleep, true},
               {system::Event::session_resign_active, false},
               {system::Event::screen_locked, false}};
  for (const Case& c : cases) {
    for (bool card : {true, false}) {
      // A fresh layer per event and form keeps the signals and the read-once interrupted bit from
      // leaking between cases.
      install_headless();
      init();
      ov_set_controls_enabled(true);
      ASSERT_TRUE(show({.card = card}));
      system->post(c.event);
      EXPECT_EQ(signals, std::vector<std::uint32_t>{5});
      EXPECT_EQ(layer().panel(), nullptr);
      EXPECT_EQ(layer().strip_host(), nullptr);
      EXPECT_EQ(status_item().button()->tooltip(), "orvane — Ready");
      std::uint32_t first = ov_status();
      // The sleep events clear awake, while session resignation and screen lock keep it. For
      // example, will_sleep leaves only interrupted and screen_locked leaves awake|interrupted.
      // unlocked is clear in all four cases.
      EXPECT_EQ(first & (awake | unlocked | interrupted), (c.asleep ? 0 : awake) | interrupted);
      // Reading ov_status consumes the interrupted bit, so a second read has it clear.
      EXPECT_EQ(ov_status() & interrupted, 0u) << "reported once";
      EXPECT_FALSE(show({.card = card})) << "nothing shows meanwhile";
    }
  }
}

TEST_F(ObserversTest, WakingIntoALockedSessionStaysLocked) {
  init();
  system->post(system::Event::will_sleep);
  // The session is made unusable before the wake, so did_wake restores awake but not unlocked; the
  // wake raises signal 0.
  system->set_session_usable(false);
  signals.clear();
  system->post(system::Event::did_wake);
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});
  EXPECT_EQ(ov_status() & (awake | unlocked), awake);

  system->set_session_usable(true);
  system->post(system::Event::screen_unlocked);
  EXPECT_EQ(ov_status() & (awake | unlocked), awake | unlocked);

  system->post(system::Event::screens_did_sleep);
  system->post(system::Event::screens_did_wake);
  // interrupted is set by screens_did_sleep and stays until this read, even though the screens
  // woke again.
  EXPECT_EQ(ov_status() & (awake | unlocked | interrupted), awake | unlocked | interrupted);
  system->post(system::Event::session_resign_active);
  system->post(system::Event::session_become_active);
  EXPECT_EQ(ov_status() & (awake | unlocked), awake | unlocked) << "activity leaves sleep alone";
}

// The system's sleep and the screens' are apart: the end of one leaves the other asleep.
TEST_F(ObserversTest, EachSleepEndsOnlyWithItsOwnWake) {
  const std::pair<system::Event, system::Event> sleeps[] = {
      {system::Event::will_sleep, system::Event::did_wake},
      {system::Event::screens_did_sleep, system::Event::screens_did_wake}};
  // Runs both orders: the index pair picks which kind of sleep starts first.
  for (const auto& [first, other] : {std::pair{0, 1}, std::pair{1, 0}}) {
    install_headless();
    init_enabled();
    system->post(sleeps[first].first);
    system->post(sleeps[other].first);
    system->post(sleeps[other].second);
    EXPECT_EQ(ov_status() & awake, 0u) << "the first sleep goes on";
    system->post(sleeps[first].second);
    EXPECT_EQ(ov_status() & (awake | unlocked), awake | unlocked);

    // The first sleep starts again, so the other kind's wake that follows has nothing to end.
    system->post(sleeps[first].first);
    system->post(sleeps[other].second);  // a wake with no sleep of its own
    EXPECT_EQ(ov_status() & awake, 0u);
    EXPECT_FALSE(show({})) << "nothing shows meanwhile";
  }
}

TEST_F(ObserversTest, TheNetworkComingBackIsReportedOnce) {
  init();
  // The first satisfied path report raises signal 0 and sets restored. The first read of ov_status
  // returns restored and clears it.
  system->post_network_path(true);
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0}) << "the first satisfied report counts";
  EXPECT_EQ(ov_status() & restored, restored);
  EXPECT_EQ(ov_status() & restored, 0u);

  signals.clear();
  system->post_network_path(true);
  // Only a change from unsatisfied to satisfied counts, so the next true report raises signal 0
  // again.
  system->post_network_path(false);
  EXPECT_TRUE(signals.empty()) << "staying up or going away raises nothing";
  EXPECT_EQ(ov_status() & restored, 0u);
  system->post_network_path(true);
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});
  EXPECT_EQ(ov_status() & restored, restored);

  // will_terminate must stop the path monitor.
  system->post(system::Event::will_terminate);
  EXPECT_TRUE(system->path_stopped());
}

}  // namespace
}  // namespace orvane::native
