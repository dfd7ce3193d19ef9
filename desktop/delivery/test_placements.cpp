#include "desktop/delivery/test_placements.h"

#include <array>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/text_colour.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/shell/delivery_controls.h"
#include "platform/runtime/spawn.h"

namespace orvane::delivery {
namespace {

struct TestCampaign {
  std::string_view headline;
  std::string_view background;  // "#" and six hexadecimal digits
  int creative;                 // its number in the log
};

constexpr std::array<TestCampaign, 3> kTestCampaigns = {{
    {"Test campaign one", "#3b2a24", 1},
    {"Test campaign two", "#243a4d", 2},
    {"Test campaign three", "#294033", 3},
}};

// A click on it becomes a demo offer request.
constexpr std::string_view kTestPlacementId = "00000000-0000-0000-0000-000000000000";

bool counter_holds(const shell::AppState& state, std::uint64_t captured) {
  return state.test_epoch.load(std::memory_order_acquire) == captured;
}

// The two hexadecimal digits at `at` of a built-in background.
std::uint8_t colour_channel(std::string_view background, std::size_t at) {
  std::uint8_t value = 0;
  std::from_chars(background.data() + at, background.data() + at + 2, value, 16);
  return value;
}

bridge::NativeText native_text(std::string_view text) {
  return *bridge::NativeText::from(std::string(text));  // built-in texts hold no NUL
}

bridge::TestPlacement test_placement(const TestCampaign& campaign, TestStyle style, bool sound) {
  const std::string_view bg = campaign.background;
  return bridge::TestPlacement{
      .placement = native_text(kTestPlacementId),
      .headline = native_text(campaign.headline),
      .background = native_text(bg),
      .card = style == TestStyle::card,
      .sound = sound,
      .dark_text = core::prefers_dark_text(colour_channel(bg, 1), colour_channel(bg, 3),
                                           colour_channel(bg, 5)),
  };
}

// The test activity of `captured` is over: real delivery may go on unless a later event has
// taken over the flag. The engine is woken after the flag is cleared, so it sees it so.
void release_real_delivery(shell::AppState& state, std::uint64_t captured) {
  if (counter_holds(state, captured)) {
    state.test_delivery_running.store(false, std::memory_order_release);
  }
  state.engine_notifier.signal();
}

std::string_view style_word(TestStyle style) {
  return style == TestStyle::card ? "notification" : "menu bar";
}

}  // namespace

asio::awaitable<TestOutcome> start_test_delivery(std::shared_ptr<shell::AppState> state,
                                                 TestStyle style, bool rotate) {
  const std::uint64_t captured = state->test_epoch.fetch_add(1, std::memory_order_acq_rel) + 1;
  state->test_delivery_running.store(true, std::memory_order_release);
  state->engine_notifier.signal();
  const core::Preferences preferences =
      state->saved.with([](shell::Saved& saved) { return saved.preferences; });

  TestOutcome shown =
      co_await show_test_placement(0, style, preferences.sound, rotate, captured, state);
  if (!shown) {
    release_real_delivery(*state, captured);
    co_return shown;
  }
  if (rotate) {
    const std::chrono::minutes period{preferences.display_interval_minutes};
    runtime::spawn(state->executor,
                   rotate_test_placements(period, captured, style, preferences.sound, state));
  }
  co_return TestOutcome{};
}

asio::awaitable<shell::CommandResult> run_test_delivery_start(
    std::shared_ptr<shell::AppState> state, TestStyle style, bool rotate) {
  TestOutcome started = co_await start_test_delivery(std::move(state), style, rotate);
  if (!started) co_return std::unexpected(std::move(started.error()));
  co_return nlohmann::json(nullptr);
}

asio::awaitable<TestOutcome> show_test_placement(std::uint64_t n, TestStyle style, bool sound,
                                                 bool rotate, std::uint64_t captured,
                                                 std::shared_ptr<shell::AppState> state) {
  if (!counter_holds(*state, captured)) co_return TestOutcome{};
  const TestCampaign& campaign = kTestCampaigns[n % kTestCampaigns.size()];
  bridge::TestPlacement placement = test_placement(campaign, style, sound);
  auto shown = co_await bridge::show_test_placement_on_main(state, std::move(placement), captured);
  if (!shown) co_return std::unexpected(std::string(shell::kGenericFailure));
  if (!*shown) {
    if (!counter_holds(*state, captured)) co_return TestOutcome{};
    state->log.append("test placement could not be shown by macOS");
    co_return std::unexpected(std::string(kTestPlacementNotShown));
  }

  state->log.append("test placement visible: style=" + std::string(style_word(style)) +
                    ", creative=" + std::to_string(campaign.creative));
  shell::emit_engine_event(*state, "Test placement is visible. It is not recorded.",
                           {{"test", true}, {"headline", campaign.headline}});
  if (rotate) {
    state->log.append("test placement remains visible until the next rotation");
  } else {
    runtime::spawn(state->executor, end_test_placement(captured, state));
  }
  co_return TestOutcome{};
}

asio::awaitable<void> end_test_placement(std::uint64_t captured,
                                         std::shared_ptr<shell::AppState> state) {
  co_await state->clock.sleep_for(kTestPlacementShownFor);
  if (!counter_holds(*state, captured)) co_return;
  static_cast<void>(co_await bridge::hide_on_main(state));
  release_real_delivery(*state, captured);
  state->log.append("test placement ended");
  shell::emit_engine_event(*state, "Test placement ended. It is not recorded.", {{"test", true}});
}

asio::awaitable<void> rotate_test_placements(std::chrono::milliseconds period,
                                             std::uint64_t captured, TestStyle style, bool sound,
                                             std::shared_ptr<shell::AppState> state) {
  for (std::uint64_t n = 1;; ++n) {
    co_await state->clock.sleep_for(period);
    if (!counter_holds(*state, captured)) co_return;
    TestOutcome shown = co_await show_test_placement(n, style, sound, true, captured, state);
    if (!shown) {
      release_real_delivery(*state, captured);
      co_return;
    }
  }
}

}  // namespace orvane::delivery
