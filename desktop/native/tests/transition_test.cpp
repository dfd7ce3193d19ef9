/*
 * Tests the transitions of a shown strip or card on the fake media clock, which `SetUp` starts at
 * 10 so ready times read as 10 plus a duration. The first creative gets a short 0.16 s fade with
 * no effects. A strip replacing a settled strip gets 0.54 s with a snapshot, a blurred copy and
 * twelve particles, unless a motion fact selects the gentle form. A host settles, with signal 0,
 * either at the first status poll at or after `readyAt` or when the fade ends. A replacement
 * starts a new generation whose cut animations settle nothing.
 */
#include "desktop/native/tests/native_fixture.h"

namespace orvane::native {
namespace {

class TransitionTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    init_enabled();
    surface->set_media_time(10);
  }

  static const surface::Animation* fade(const surface::Layer& layer) {
    return layer.animation("orvane.fade");
  }
  static std::vector<surface::AnimatedValue> values(std::initializer_list<double> list) {
    return {list.begin(), list.end()};
  }
  // Shows a strip and lets its transition settle.
  void settled_strip(const char* color = "#102030") {
    // Runs the clock one second past the show, so later ready times carry that extra second.
    // Clearing the signals leaves only those from the next show.
    ASSERT_TRUE(show({.color = color, .card = false}));
    advance_to(surface->media_time() + 1);
    ASSERT_TRUE(layer().strip_host()->settled());
    signals.clear();
  }
};

TEST_F(TransitionTest, TheFirstCreativeFadesInOver016WithoutSnapshot) {
  ASSERT_TRUE(show({.card = false}));
  OVAdHostView* host = layer().strip_host();
  const surface::Layer& creative = *host->creative()->layer();
  ASSERT_NE(fade(creative), nullptr);
  EXPECT_EQ(fade(creative)->duration, 0.16);
  EXPECT_EQ(fade(creative)->values, values({0, 0.12, 1}));
  EXPECT_EQ(fade(creative)->timing, surface::TimingFunction::ease_in_ease_out());
  // 10 + 0.16.
  EXPECT_DOUBLE_EQ(host->readyAt(), 10.16);
  EXPECT_TRUE(host->effects().empty());
  ASSERT_NE(host->background(), nullptr);
  EXPECT_EQ(host->background()->animation("orvane.background"), nullptr) << "no old colour";
  EXPECT_EQ(host->background()->background_color(),
            (surface::Color{0x1A / 255.0, 0x73 / 255.0, 0xE8 / 255.0, 1}));
  // The background is inset by one on each side of the 280 by 24 strip: 278 = 280 - 2 and 22 = 24
  // - 2.
  EXPECT_EQ(host->background()->frame(), (surface::Rect{{1, 1}, {278, 22}}));
  EXPECT_EQ(host->background()->corner_radius(), 6);
  EXPECT_TRUE(host->layer()->masks_to_bounds());
}

TEST_F(TransitionTest, ASecondStripTakesTheFullFormWithSnapshotBlurAndParticles) {
  settled_strip();
  ASSERT_TRUE(show({.card = false}));
  OVAdHostView* host = layer().strip_host();
  EXPECT_EQ(fade(*host->creative()->layer())->duration, 0.54);
  // `settled_strip` moved the clock to 11, so the ready time is 11 + 0.54.
  EXPECT_DOUBLE_EQ(host->readyAt(), 10.54 + 1);
  const surface::Animation* background = host->background()->animation("orvane.background");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->duration, 0.54);
  // The colour animation starts from the previous strip's #102030.
  EXPECT_EQ(background->values.front(),
            surface::AnimatedValue(surface::Color{0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1}));

  const auto& effects = host->effects();
  ASSERT_EQ(effects.size(), 14u) << "snapshot, blurred copy, twelve particles";
  const surface::Layer& snapshot = *effects[0];
  EXPECT_EQ(snapshot.z_position(), 1);
  EXPECT_EQ(snapshot.opacity(), 0);
  ASSERT_NE(snapshot.contents(), nullptr);
  EXPECT_EQ(snapshot.contents()->width, 280);
  EXPECT_EQ(snapshot.contents()->height, 24);
  // The expected 0.378 is 0.7 of the 0.54 transition.
  EXPECT_DOUBLE_EQ(fade(snapshot)->duration, 0.378);
  EXPECT_EQ(fade(snapshot)->values, values({1, 0.15, 0}));

  const surface::Layer& blurred = *effects[1];
  EXPECT_EQ(blurred.z_position(), 2);
  EXPECT_EQ(fade(blurred)->values, values({0, 0.7, 0}));
  const surface::Animation* wind = blurred.animation("orvane.wind");
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(wind->key_path, "transform.translation.x");
  EXPECT_EQ(wind->values, values({0, 14}));
  EXPECT_EQ(wind->timing, surface::TimingFunction::ease_out());

  for (int i = 0; i < 12; ++i) {
    const surface::Layer& particle = *effects[2 + i];
    ASSERT_TRUE(particle.circle()) << i;
    EXPECT_EQ(particle.circle()->radius, i % 3 == 0 ? 1.15 : 0.7) << i;
    EXPECT_EQ(particle.z_position(), 3);
    // Particles spread across x from 18 in steps of 238/12, with y cycling by (7i mod 11). For i =
    // 1: x ≈ 37.83, y ≈ 13.91. Every third particle has the larger radius, and each path ends 24
    // to the right and 4 up.
    double x = (280.0 - 42) * i / 12 + 18, y = (24.0 - 10) * ((7 * i) % 11) / 11 + 5;
    EXPECT_EQ(particle.position(), (surface::Point{x, y})) << i;
    const surface::Animation* path = particle.animation("orvane.particle");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->values.back(), surface::AnimatedValue(surface::Point{x + 24, y - 4}));
    EXPECT_EQ(fade(particle)->values, values({0, 0.6, 0}));
  }

  // Settling drops every effect.
  advance_to(11.54);
  EXPECT_TRUE(host->settled());
  EXPECT_TRUE(host->effects().empty());
  EXPECT_EQ(host->layer()->sublayers().size(), 2u) << "background and creative";
}

TEST_F(TransitionTest, TheGentleFormFadesAndAnimatesTheColourOnly) {
  settled_strip();
  // Reduce motion alone selects the gentle form: a 0.16 s fade, the colour animation and no
  // effects.
  system->set_motion({.reduce_motion = true, .low_power = false, .thermal_serious = false});
  ASSERT_TRUE(show({.card = false}));
  OVAdHostView* host = layer().strip_host();
  EXPECT_EQ(fade(*host->creative()->layer())->duration, 0.16);
  ASSERT_NE(host->background()->animation("orvane.background"), nullptr);
  EXPECT_EQ(host->background()->animation("orvane.background")->duration, 0.16);
  EXPECT_TRUE(host->effects().empty());

  // Low power or a serious thermal state alone also selects it. `usesGentleTransition` reads the
  // current facts, so clearing them turns it off again.
  for (auto motion :
       {system::MotionFacts{false, true, false}, system::MotionFacts{false, false, true}}) {
    system->set_motion(motion);
    EXPECT_TRUE(host->usesGentleTransition());
  }
  system->set_motion({});
  EXPECT_FALSE(host->usesGentleTransition());
}

TEST_F(TransitionTest, AReplacementMidTransitionNeverSettlesTheOldGeneration) {
  settled_strip();
  ASSERT_TRUE(show({.card = false}));
  OVAdHostView* host = layer().strip_host();
  // A replacement in mid transition increments the generation and detaches the old effects with
  // their animations removed.
  std::uint64_t old_generation = host->generation();
  auto old_effects = host->effects();
  ASSERT_FALSE(old_effects.empty());
  surface->set_media_time(11.3);
  ASSERT_TRUE(show({.placement = "placement-2", .card = false}));
  EXPECT_EQ(host->generation(), old_generation + 1);
  for (const auto& effect : old_effects) {
    EXPECT_EQ(effect->superlayer(), nullptr);
    EXPECT_TRUE(effect->animation_keys().empty());
  }
  // The cut animations report now, and settle nothing.
  surface->run_frame();
  EXPECT_FALSE(host->settled());
  EXPECT_TRUE(signals.empty());
  EXPECT_EQ(ov_status() & visible, 0u);

  // The new ready time is 11.3 + 0.54 = 11.84, and only then does the single signal 0 arrive.
  advance_to(11.3 + 0.54);
  EXPECT_TRUE(host->settled());
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});
}

TEST_F(TransitionTest, APollBeforeTheReadyTimeIsNeverVisibleAndTheFirstAfterSettles) {
  ASSERT_TRUE(show({}));
  // Polls at and just under 10.16 stay invisible and send no signal.
  for (double t : {10.0, 10.08, 10.159}) {
    surface->set_media_time(t);
    EXPECT_EQ(ov_status() & visible, 0u) << t;
  }
  EXPECT_TRUE(signals.empty());
  surface->set_media_time(10.16);
  EXPECT_EQ(ov_status() & visible, visible) << "settled by the poll itself";
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});
  // The fade's own stop comes later and changes nothing.
  surface->run_frame();
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});
}

// Without any poll, the fade's end at 10.16 settles the default card show.
TEST_F(TransitionTest, TheFadeEndingSettlesWithoutAPoll) {
  ASSERT_TRUE(show({}));
  advance_to(10.16);
  EXPECT_TRUE(card_host()->settled());
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});
}

// A window scale of 0 falls back to the screen's 2, giving 560. A scale of 4 gives 840, which is 3
// × 280, and 0.5 gives 280. The content scale is that width over 280.
TEST_F(TransitionTest, TheScaleComesFromTheWindowOrTheMainScreenWithinOneToThree) {
  struct Case {
    double window, screen;
    int snapshot_width;
  } cases[] = {{0, 2, 560}, {4, 1, 840}, {0.5, 1, 280}};
  for (const Case& c : cases) {
    install_headless();
    init_enabled();
    surface->set_window_scale(c.window);
    surface::Screen screen = *surface->main_screen();
    screen.backing_scale_factor = c.screen;
    surface->set_main_screen(screen);
    settled_strip();
    ASSERT_TRUE(show({.card = false}));
    const auto& effects = layer().strip_host()->effects();
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects[0]->contents()->width, c.snapshot_width) << c.window << " " << c.screen;
    EXPECT_EQ(effects[0]->contents_scale(), c.snapshot_width / 280.0);
  }
}

}  // namespace
}  // namespace orvane::native
