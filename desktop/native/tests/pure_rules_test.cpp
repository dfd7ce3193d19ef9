/*
 * Checks three pure helpers without any surface: the creative colour parser, the rule deciding
 * whether the status button offers a usable menu-bar slot, and the box blur with its kernel sizes.
 * The slot tests are table-driven: each case starts from one known-good set of facts and changes a
 * single thing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "desktop/native/box_blur.h"
#include "desktop/native/creative_color.h"
#include "desktop/native/menu_bar_slot.h"

namespace orvane::native {
namespace {

TEST(CreativeColor, OnlyAHashAndSixHexDigitsInEitherCase) {
  auto parsed = parse_creative_color("#FFa000");
  ASSERT_TRUE(parsed);
  // FF gives 1 and a0 gives 160 / 255, and alpha is 1.
  EXPECT_EQ(*parsed, (surface::Color{1, 160 / 255.0, 0, 1}));
  EXPECT_TRUE(parse_creative_color("#0b0B0b"));
  // These are refused: wrong lengths, no hash, a non-hex digit, spaces, an empty string or a bare
  // hash, a byte outside ASCII, and a trailing newline.
  for (const char* refused : {"#12345", "#1234567", "123456", "#12345g", "#12 456", "# 12345", "",
                              "#", "#12345\xc3", "#abcdef\n"}) {
    EXPECT_FALSE(parse_creative_color(refused)) << refused;
  }
  EXPECT_FALSE(parse_creative_color(nullptr));
}

// The baseline for every slot case: all visibility facts true, and a 280-wide button fully inside
// a 1512-wide screen whose menu bar is 37 high.
MenuBarSlotFacts visible_slot() {
  MenuBarSlotFacts facts;
  facts.item_visible = facts.menu_bar_visible = facts.button_has_window = true;
  facts.window_visible = facts.window_occlusion_visible = true;
  surface::Screen screen;
  screen.frame = {{0, 0}, {1512, 982}};
  screen.visible_frame = {{0, 37}, {1512, 945}};
  facts.screen = screen;
  facts.button_on_screen = {{1200, 0}, {280, 24}};
  return facts;
}

// A notched screen: free areas left and right of a camera housing from x 660 to 852.
surface::Screen notched() {
  // The housing runs from 660 to 852: the left free area ends at 660 and the right one begins at
  // 852.
  surface::Screen screen = *visible_slot().screen;
  screen.top_safe_inset = 37;
  screen.auxiliary_top_left = {{0, 0}, {660, 37}};
  screen.auxiliary_top_right = {{852, 0}, {660, 37}};
  return screen;
}

TEST(MenuBarSlot, EveryFactMustHoldAndTheButtonStaysOnScreenAndOutOfTheNotch) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    void (*change)(MenuBarSlotFacts&);
    bool available;
  } cases[] = {
      {"all hold", [](MenuBarSlotFacts&) {}, true},
      {"item hidden", [](MenuBarSlotFacts& f) { f.item_visible = false; }, false},
      {"no bar", [](MenuBarSlotFacts& f) { f.menu_bar_visible = false; }, false},
      {"no window", [](MenuBarSlotFacts& f) { f.button_has_window = false; }, false},
      {"window covered", [](MenuBarSlotFacts& f) { f.window_occlusion_visible = false; }, false},
      {"bar hides itself", [](MenuBarSlotFacts& f) { f.menu_bar_hides_automatically = true; },
       false},
      {"no screen", [](MenuBarSlotFacts& f) { f.screen.reset(); }, false},
      {"button hidden", [](MenuBarSlotFacts& f) { f.button_hidden = true; }, false},
      {"partly off screen",
       [](MenuBarSlotFacts& f) {
         // 1300 + 280 = 1580 runs past the 1512-wide screen.
         f.button_on_screen = {{1300, 0}, {280, 24}};
       },
       false},
      {"above the screen", [](MenuBarSlotFacts& f) { f.button_on_screen.origin.y = -1; }, false},
      {"NaN rect", [](MenuBarSlotFacts& f) { f.button_on_screen.origin.x = nan; }, false},
      {"empty rect", [](MenuBarSlotFacts& f) { f.button_on_screen.size.width = 0; }, false},
      {"notched, right of the band", [](MenuBarSlotFacts& f) { f.screen = notched(); }, true},
      {"notched, in the band",
       [](MenuBarSlotFacts& f) {
         f.screen = notched();
         // The button spans 700 to 800, wholly inside the housing between 660 and 852.
         f.button_on_screen = {{700, 0}, {100, 24}};
       },
       false},
      {"notched, touching the band's edge",
       [](MenuBarSlotFacts& f) {
         f.screen = notched();
         // Starting exactly at 852 counts as outside the housing.
         f.button_on_screen = {{852, 0}, {280, 24}};
       },
       true},
      {"inset without free areas",
       [](MenuBarSlotFacts& f) {
         f.screen = notched();
         // An inset with one free area missing is refused, even though the button is on the right.
         f.screen->auxiliary_top_left = {};
       },
       false},
  };
  // Each case starts from a fresh baseline, so changes never combine.
  for (const Case& c : cases) {
    MenuBarSlotFacts facts = visible_slot();
    c.change(facts);
    EXPECT_EQ(menu_bar_slot_available(facts), c.available) << c.name;
  }
}

surface::Bitmap filled(int width, int height, std::uint8_t value) {
  return {width, height,
          std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, value)};
}

TEST(BoxBlur, KernelSidesAreOddAndGrowWithTheScale) {
  // Scales 1, 2 and 3 give 5, 9 and 15, each odd.
  EXPECT_EQ(blur_kernel_side(1), 5);
  EXPECT_EQ(blur_kernel_side(2), 9);
  EXPECT_EQ(blur_kernel_side(3), 15);
}

TEST(BoxBlur, AConstantImageStaysTheSameUpToItsEdges) {
  surface::Bitmap image = filled(37, 11, 0);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = 40, image.rgba[i + 1] = 80, image.rgba[i + 2] = 120, image.rgba[i + 3] = 200;
  }
  // A kernel of 41 is taller than the 11-pixel image, and even then the constant colour survives,
  // edges included.
  for (int k : {1, 5, 15, 41}) {
    auto blurred = box_blur(image, k);
    ASSERT_TRUE(blurred) << k;
    EXPECT_EQ(blurred->rgba, image.rgba) << k;
  }
}

TEST(BoxBlur, AnImpulseSpreadsOverThreeTimesKMinusOnePlusOnePixels) {
  // At scale 1 (k = 5) the impulse's farthest share, 255 / 125, still rounds to a visible 2;
  // with larger kernels eight bits between passes round the outermost pixels away.
  for (int k : {5}) {
    // A vertical line, so every row is the same one-dimensional impulse.
    surface::Bitmap image = filled(61, 9, 0);
    // Sets all four channels of column 30 to 255 in every row.
    for (int y = 0; y < image.height; ++y) {
      for (int c = 0; c < 4; ++c) image.rgba[(static_cast<std::size_t>(y) * 61 + 30) * 4 + c] = 255;
    }
    auto blurred = box_blur(image, k);
    ASSERT_TRUE(blurred);
    for (int y = 0; y < image.height; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < image.width; ++x) {
        if (blurred->rgba[(static_cast<std::size_t>(y) * 61 + x) * 4 + 3] != 0) {
          if (first < 0) first = x;
          last = x;
        }
      }
      // Each of the three passes widens the impulse by k - 1. For k 5 that gives 3 × 4 + 1 = 13
      // pixels, and a centre at column 30 makes first plus last equal 60.
      EXPECT_EQ(last - first + 1, 3 * (k - 1) + 1) << "k " << k << ", row " << y;
      EXPECT_EQ(first + last, 60) << "centred";
    }
  }
}

TEST(BoxBlur, MalformedInputGivesNothing) {
  // Zero width, an even kernel, and pixel data one byte short of width × height × 4 are each
  // refused with no result.
  EXPECT_FALSE(box_blur(filled(0, 4, 0), 5));
  EXPECT_FALSE(box_blur(filled(4, 4, 0), 4)) << "an even kernel";
  surface::Bitmap short_rows = filled(4, 4, 0);
  short_rows.rgba.pop_back();
  EXPECT_FALSE(box_blur(short_rows, 5));
}

}  // namespace
}  // namespace orvane::native
