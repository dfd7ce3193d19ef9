/*
 * Drives each main-thread bridge call through BridgeTest: run starts the call as a task, runs the
 * posted closure and collects the Received answer, and each test then checks the headless layer,
 * whether a panel shows, how many images the fake decode client released, which URLs opened and
 * what the pause item reads. start leaves the closure queued, so a test can drop it and see
 * Closed. Cases in a table reset the layer and the release count and build a fresh state each
 * round.
 */
#include "desktop/native/bridge/main_thread_bridge.h"

#include "desktop/native/ad_view.h"
#include "desktop/native/bridge/tests/bridge_fixture.h"
#include "desktop/native/decode_client/creative_image.h"

namespace orvane::bridge {
namespace {

// A UUID text, so take_panel_click keeps a click on it; "placement-1" below is not one and is
// forgotten.
constexpr const char* kPlacement = "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13";
// The answer a task gets when its closure is dropped unrun.
const runtime::Received<bool> kClosed = std::unexpected(runtime::Closed{});

NativeText text(const char* value) { return *NativeText::from(value); }

PreparedCreative creative_with_image(bool card = true) {
  // A minimal image whose single release the fake decode client counts.
  return PreparedCreative{
      .image = CreativeImage(new ov_creative_image{1, 1, {0, 0, 0, 255}}),
      .placement = text(kPlacement),
      .headline = text("Fresh coffee, delivered"),
      .background = text("#1A73E8"),
      .card = card,
  };
}

int released() { return native::fake_decode_client().released; }

// Clicks the creative on screen once clicks count.
void click_creative(native::NativeTest& test) {
  native::OVAdHostView* host = native::NativeTest::card_host();
  ASSERT_NE(host, nullptr);
  auto* creative = dynamic_cast<native::OVAdView*>(host->creative().get());
  ASSERT_NE(creative, nullptr);
  // Moves media time forward so clicks_open's check against clicks_allowed_after can pass.
  test.surface->set_media_time(1);
  // On a card, (100, 50) lies outside the top-right close area, so the click names the placement.
  surface::HeadlessDriver::click(*creative, {100, 50});
}

using ShowPreparedTest = BridgeTest;

TEST_F(ShowPreparedTest, ShowsOnlyUnderTheCurrentEnabledGenerationAndAnAllowingGate) {
  struct Case {
    const char* name;
    shell::GateStatus gate;
    bool enable;       // conditional enable from 0 before capturing
    bool pause_after;  // a pause between capture and the closure
    bool shown;
  } cases[] = {
      {"current and enabled", shell::GateStatus::supported, true, false, true},
      {"paused after preparation", shell::GateStatus::supported, true, true, false},
      {"gate below minimum", shell::GateStatus::below_minimum, true, false, false},
      {"gate unchecked", shell::GateStatus::unchecked, true, false, false},
      {"even generation", shell::GateStatus::supported, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ov_hide();
    // Resets the release count so each case expects exactly one.
    native::fake_decode_client() = {};
    auto s = make_state(c.gate);
    if (c.enable) {
      // Without this enable the generation stays at the one read before any enabling, which
      // is_enabled refuses: the "even generation" case.
      ASSERT_TRUE(s->delivery_generation.conditional_enable(0));
    }
    const std::uint64_t captured = s->delivery_generation.read();
    // The pause moves the generation on after capture, so the captured one is stale by run time
    // though it was enabled.
    if (c.pause_after) s->delivery_generation.pause_step();

    EXPECT_EQ(run(show_prepared_placement_on_main(s, creative_with_image(), captured)),
              runtime::Received<bool>(c.shown));
    EXPECT_EQ(layer().panel() != nullptr, c.shown);
    // One release whether shown or refused proves the closure's reset runs on both paths.
    EXPECT_EQ(released(), 1) << "released once, shown or not";
  }
}

TEST_F(ShowPreparedTest, ADroppedClosureReleasesItsImageOnceAndItsCallerSeesClosed) {
  ASSERT_TRUE(state->delivery_generation.conditional_enable(0));
  auto answer = start(show_prepared_placement_on_main(state, creative_with_image(),
                                                      state->delivery_generation.read()));
  EXPECT_EQ(released(), 0);
  // Dropping the single queued closure destroys it, which releases the image and closes the
  // channel; run_ready then lets the task see Closed.
  EXPECT_EQ(app->dispatcher.drop_pending(), 1u);
  loop.run_ready();
  EXPECT_EQ(*answer, kClosed);
  EXPECT_EQ(released(), 1);
  EXPECT_EQ(layer().panel(), nullptr);

  // A call that is never awaited drops its creative with it.
  { auto unawaited = show_prepared_placement_on_main(state, creative_with_image(), 1); }
  EXPECT_EQ(released(), 2);
  EXPECT_EQ(app->dispatcher.pending(), 0u);
}

using TestPlacementTest = BridgeTest;

TEST_F(TestPlacementTest, ShowsAPreviewOnlyWhileTheEpochIsUnchanged) {
  auto placement = [] {
    return TestPlacement{text("test-1"), text("Test headline"), text("#102030"), true};
  };
  EXPECT_EQ(run(show_test_placement_on_main(state, placement(), 0)), runtime::Received<bool>(true));
  ASSERT_NE(layer().panel(), nullptr);
  ov_hide();
  // Moving the epoch on makes 0 stale, so the same call now answers false and shows nothing.
  state->test_epoch.fetch_add(1);
  EXPECT_EQ(run(show_test_placement_on_main(state, placement(), 0)),
            runtime::Received<bool>(false));
  EXPECT_EQ(layer().panel(), nullptr);
}

using SetControlsTest = BridgeTest;

TEST_F(SetControlsTest, DisablingForTheCurrentGenerationHidesAndAStaleOneDoesNothing) {
  ASSERT_TRUE(state->delivery_generation.conditional_enable(0));
  ASSERT_EQ(run(show_prepared_placement_on_main(state, creative_with_image(), 3)),
            runtime::Received<bool>(true));
  ASSERT_EQ(pause_item().title(), "Pause ads");

  // Generation 1 is not the current one, so neither the title nor the panel changes.
  set_controls_on_main(state, 1, false);  // stale
  app->dispatcher.run_pending();
  EXPECT_EQ(pause_item().title(), "Pause ads");
  EXPECT_NE(layer().panel(), nullptr);

  // For the current generation, disabling both flips the item to "Resume ads" and hides the panel.
  set_controls_on_main(state, 3, false);
  app->dispatcher.run_pending();
  EXPECT_EQ(pause_item().title(), "Resume ads");
  EXPECT_EQ(layer().panel(), nullptr);
}

using PollTest = BridgeTest;

TEST_F(PollTest, ReadsStatusClickAndActionTogetherAndForgetsAClickThatIsNoPlacement) {
  struct Case {
    const char* placement;
    std::optional<std::string> clicked;
  } cases[] = {{kPlacement, kPlacement}, {"placement-1", std::nullopt}};
  ASSERT_TRUE(state->delivery_generation.conditional_enable(0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placement);
    PreparedCreative creative = creative_with_image();
    creative.placement = text(c.placement);
    ASSERT_EQ(run(show_prepared_placement_on_main(state, std::move(creative), 3)),
              runtime::Received<bool>(true));
    click_creative(*this);
    // Choosing the item queues the pause action that the poll must report with the click.
    ASSERT_TRUE(choose("Pause ads"));

    auto poll = run(poll_native_state_on_main(state));
    ASSERT_TRUE(poll && *poll);
    EXPECT_EQ((*poll)->clicked_placement, c.clicked);
    EXPECT_EQ((*poll)->action, native::ControlAction::pause);
    EXPECT_NE((*poll)->status & native::NativeStatus::awake, 0u);
    // The poll consumed the click, so the layer holds none.
    EXPECT_EQ(ov_take_click(), nullptr) << "the click was consumed";
    // Controls are re-enabled so the next case starts from the same state.
    ov_set_controls_enabled(true);
  }
}

using HidePanelTest = BridgeTest;

TEST_F(HidePanelTest, HidingThePanelForgetsAPendingClick) {
  ASSERT_TRUE(state->delivery_generation.conditional_enable(0));
  ASSERT_EQ(run(show_prepared_placement_on_main(state, creative_with_image(), 3)),
            runtime::Received<bool>(true));
  click_creative(*this);
  EXPECT_EQ(run(hide_panel_on_main_thread(state)), runtime::Received<void>());
  EXPECT_EQ(layer().panel(), nullptr);
  // The pending click was forgotten along with the panel.
  EXPECT_EQ(ov_take_click(), nullptr);
}

using SignInUrlTest = BridgeTest;

TEST_F(SignInUrlTest, OpensOnlyForThePendingFlow) {
  const char* url = "https://accounts.example/authorize?state=1";
  const char* flow = "5b0e5d0c-9a0f-4c67-8f4e-2f0f6c1d7a10";
  EXPECT_EQ(run(open_sign_in_url_on_main(state, text(flow), text(url))),
            runtime::Received<bool>(false))
      << "no flow pending (cancelled)";
  auto [cancel, cancelled] = runtime::one_shot<bool>();
  state->pending_google.with([&](auto& pending) {
    // This id differs from flow only in its last digit, showing the comparison covers the whole
    // text.
    pending = shell::PendingGoogleSignIn{"5b0e5d0c-9a0f-4c67-8f4e-2f0f6c1d7a11", std::move(cancel)};
  });
  EXPECT_EQ(run(open_sign_in_url_on_main(state, text(flow), text(url))),
            runtime::Received<bool>(false))
      << "another flow pending";
  EXPECT_TRUE(surface->opened_urls().empty());

  // With the ids now equal the URL opens, and it is the only one opened.
  state->pending_google.with([&](auto& pending) { pending->flow_id = flow; });
  EXPECT_EQ(run(open_sign_in_url_on_main(state, text(flow), text(url))),
            runtime::Received<bool>(true));
  EXPECT_EQ(surface->opened_urls(), std::vector<std::string>{url});
}

using ServicesTest = BridgeTest;

TEST_F(ServicesTest, AnswersWhatTheLayerAnswers) {
  EXPECT_EQ(run(open_url_on_main(state, text("https://pay.example/checkout"))),
            runtime::Received<bool>(true));
  EXPECT_EQ(surface->opened_urls(), std::vector<std::string>{"https://pay.example/checkout"});

  // The headless save panel cancels, so the answer is 0.
  EXPECT_EQ(run(save_account_export_on_main(state, {'{', '}'})), runtime::Received<std::int32_t>(0))
      << "the save panel was cancelled";

  EXPECT_EQ(run(activate_app_on_main(state)), runtime::Received<bool>(true));
  EXPECT_EQ(surface->activations(), 1);
  EXPECT_EQ(app->reveals(), 1);
  // With no main window to reveal the answer is false, yet the app is still activated: activations
  // reach 2 while reveals stays 1.
  app->main_window_missing = true;
  EXPECT_EQ(run(activate_app_on_main(state)), runtime::Received<bool>(false))
      << "activated, but nothing was shown";
  EXPECT_EQ(surface->activations(), 2);
  EXPECT_EQ(app->reveals(), 1);

  EXPECT_EQ(run(arm_on_main(state)), runtime::Received<void>());
  EXPECT_EQ(run(hide_on_main(state)), runtime::Received<void>());
}

}  // namespace
}  // namespace orvane::bridge
