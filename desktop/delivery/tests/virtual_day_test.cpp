// A virtual day of delivery: the engine over the application's ports, the stand-in backend and
// ArtDecoder, 24 hours on the manual clock, with the night's sleep, screen locks, a lunch away
// from the keyboard and network changes posted through the headless system driver. At the end
// the stand-in's records and the application's log agree display for display; the process's
// live heap and open descriptors stay flat after the first hour, and every creative image
// handle was released.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/delivery/tests/end_to_end_fixture.h"
#include "desktop/shell/diagnostic_log.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // g++ ships no header for it
#endif

// Image handles made and released, counted by wrapping the two native functions at link time.
namespace {
std::atomic<long> live_images{0};
std::atomic<long> images_made{0};
}  // namespace

extern "C" ov_creative_image* __real_ov_prepare_creative_image(const uint8_t* png, size_t length);
extern "C" void __real_ov_release_creative_image(ov_creative_image* image);

extern "C" ov_creative_image* __wrap_ov_prepare_creative_image(const uint8_t* png,
                                                               size_t length) {
  ov_creative_image* image = __real_ov_prepare_creative_image(png, length);
  if (image != nullptr) {
    ++live_images;
    ++images_made;
  }
  return image;
}

extern "C" void __wrap_ov_release_creative_image(ov_creative_image* image) {
  if (image != nullptr) --live_images;
  __real_ov_release_creative_image(image);
}

namespace orvane::delivery::e2e {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// What pools filled once may add after the first hour (asio keeps a fixed set of strand locks,
// made as strands first need them): about 5 KiB.
constexpr std::size_t kHeapSlack = 16 * 1024;

// glibc's per-thread caches keep freed blocks counted as in use, tens of kilobytes that come and
// go with the threads' work; the test runs with them off (ctest sets the tunable).
bool heap_readings_exact() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables != nullptr &&
         std::string_view(tunables).find("glibc.malloc.tcache_count=0") != std::string_view::npos;
#endif
}

std::size_t live_heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

struct Figures {
  int hour;
  std::size_t heap;
  std::size_t descriptors;
};

class VirtualDayTest : public EndToEndTest {
 protected:
  // A connection the stand-in closes for idling leaves the client's TLS layer holding a 16 KiB
  // buffer until curl drops that connection: whether one does at a reading would depend on how
  // fast the machine ran the day in real time. The stand-in keeps idle connections open for
  // longer than the day ever takes.
  static void SetUpTestSuite() { start_backend({.keep_alive = std::chrono::minutes(10)}); }

  runtime::Duration now() const { return clock_.now() - runtime::Instant{}; }

  // Moves the day on to `until`: pass by pass while a placement is on screen, in longer steps
  // while the engine only waits (it reads the time afresh on every pass).
  void live_until(runtime::Duration until) {
    while (now() < until) {
      runtime::Duration step = card_shown() ? kPass : asleep_ ? minutes(1) : std::chrono::seconds(15);
      if (step > until - now()) step = until - now();
      media_seconds_ += std::chrono::duration<double>(step).count();
      surface_->set_media_time(media_seconds_);
      clock_.advance(step);
      settle();
      if (HasFatalFailure()) return;
    }
  }

  void post(system::Event event) {
    system_->post(event);
    settle();
  }

  std::size_t log_file_count(std::string_view text) {
    std::ifstream file(state_->log_path);
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);) count += line.find(text) != std::string::npos;
    return count;
  }

  // Counts the engine's texts so far and lets the test's record of them go, so that the
  // heap measured is the application's own.
  void tally_messages() {
    for (const auto& [event, payload] : app_->take_events()) {
      if (event == "engine") ++seen_[payload.value("message", "")];
    }
  }

  // The figures at the end of an hour, read once no card is on screen: the card's own image
  // and views are live while it shows and would count as growth at one reading but not another.
  Figures figures_at(int hour) {
    for (int pass = 0; card_shown() && pass < 240 && !HasFatalFailure(); ++pass) {
      live_until(now() + kPass);
    }
    EXPECT_FALSE(card_shown()) << "a card still on screen at hour " << hour;
    tally_messages();
    return {hour, live_heap_bytes(), open_descriptors()};
  }

  bool asleep_ = false;
  std::map<std::string, std::size_t> seen_;
};

TEST_F(VirtualDayTest, TwentyFourHoursOfDeliveryAgreeWithTheServiceAndLeaveNothingBehind) {
  ASSERT_TRUE(heap_readings_exact())
      << "run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as ctest does";
  state_->saved.with([](shell::Saved& s) {
    s.preferences.display_interval_minutes = 5;
    s.preferences.sound = false;  // the headless driver keeps every sound it played
  });
  // Earlier days' lines, as long as the day's own, fill the in-memory log, so that its ring is
  // full before the first figures are read and any growth after them is the day's own.
  for (std::size_t line = 0; line < shell::kLogLinesKept; ++line) {
    state_->log.append("a line from an earlier day, about as long as a day's lines");
  }
  start_engine();
  std::vector<Figures> figures;
  for (int hour = 0; hour < 24; ++hour) {
    const runtime::Duration start = hours(hour);
    if (hour == 2) {  // the night: asleep from 02:10 to 07:00
      live_until(start + minutes(10));
      post(system::Event::will_sleep);
      asleep_ = true;
    }
    if (hour == 7) {
      post(system::Event::did_wake);
      asleep_ = false;
    }
    if (!asleep_) {
      // A locked screen for three minutes every hour.
      live_until(start + minutes(20));
      post(system::Event::screen_locked);
      live_until(start + minutes(23));
      post(system::Event::screen_unlocked);
      if (hour % 3 == 0) {  // the network goes for a minute; a reservation is lost with it
        live_until(start + minutes(40));
        system_->post_network_path(false);
        ASSERT_TRUE(backend_->queue_fault(
            {{"route", test_backend::kActionRoute}, {"action", "reserve"}, {"drop", true}}));
        live_until(start + minutes(41));
        system_->post_network_path(true);
      }
      if (hour == 12) {  // away for lunch
        live_until(start + minutes(45));
        system_->set_seconds_since_last_input(600);
        live_until(start + minutes(55));
        system_->set_seconds_since_last_input(0);
      }
    }
    live_until(hours(hour + 1));
    ASSERT_FALSE(HasFatalFailure());
    tally_messages();
    if (hour + 1 == 1 || hour + 1 == 12 || hour + 1 == 24) {
      figures.push_back(figures_at(hour + 1));
    }
  }

  // The service's records and the application's log agree display for display.
  auto displays = backend_->displays();
  ASSERT_TRUE(displays) << displays.error();
  std::size_t recorded = 0, begun = 0, cancels = 0;
  for (const auto& display : *displays) {
    SCOPED_TRACE(display.dump());
    EXPECT_FALSE(display["cancelled_after_completion"].get<bool>());
    EXPECT_LE(display["begun"].get<int>(), 1);
    const auto& sequences = display["sequences"];
    for (std::size_t i = 0; i < sequences.size(); ++i) EXPECT_EQ(sequences[i], i + 1);
    if (display["recorded"].get<bool>()) {
      ++recorded;
      EXPECT_EQ(sequences.size(), 3u);
      EXPECT_EQ(display["cancels"], 0);
    }
    begun += display["begun"].get<std::size_t>();
    cancels += display["cancels"].get<std::size_t>();
  }
  ASSERT_LT(std::filesystem::file_size(state_->log_path), 262'144u) << "the log was cut";
  EXPECT_EQ(log_file_count("display completed and recorded once"), recorded);
  EXPECT_EQ(log_file_count("native placement visible; independent heartbeats started"), begun);
  EXPECT_EQ(seen_["Display recorded."], recorded);
  EXPECT_EQ(seen_["Display interrupted. Checking for the next eligible ad."], cancels);
  EXPECT_GT(recorded, 100u) << "a day's worth of displays";

  // Flat after the first hour; every image released (the one on screen goes with the quit).
  ASSERT_EQ(figures.size(), 3u);
  for (const auto& f : figures) {
    std::printf("[day] hour %d: live heap %zu bytes, %zu open descriptors\n", f.hour, f.heap,
                f.descriptors);
  }
  std::printf("[day] %zu placements, %zu displays recorded, %zu begun, %zu cancelled, %ld images\n",
              displays->size(), recorded, begun, cancels, images_made.load());
  // A hundred displays and more lie between the readings: 150 bytes kept a display would pass
  // the bound.
  for (const auto& later : {figures[1], figures[2]}) {
    EXPECT_EQ(later.descriptors, figures[0].descriptors) << "hour " << later.hour;
    EXPECT_LT(later.heap, figures[0].heap + kHeapSlack) << "hour " << later.hour;
  }
  EXPECT_EQ(images_made.load(), static_cast<long>(displays->size())) << "one image a placement";
  quit();
  EXPECT_EQ(live_images.load(), 0);
}

}  // namespace
}  // namespace orvane::delivery::e2e
