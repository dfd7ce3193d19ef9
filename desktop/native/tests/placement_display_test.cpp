// The card and the strip on a real X server (see placement_display_fixture.h). Screenshots go
// to /tmp.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/native/codes.h"
#include "desktop/native/decode_client/creative_image.h"
#include "desktop/native/native_access.h"
#include "desktop/native/ov.h"
#include "desktop/native/tests/placement_display_fixture.h"
#include "desktop/native/tests/stub_process.h"
#include "desktop/native/tests/top_panel.h"
#include "desktop/native/tests/x_stacking.h"

namespace orvane::native {
namespace {

// A 144 x 72 creative: a diagonal orange-to-violet gradient, opaque.
ov_creative_image gradient() {
  // RGBA, four bytes per pixel, rows laid out one after another.
  ov_creative_image image{144, 72, std::vector<std::uint8_t>(144 * 72 * 4)};
  for (std::uint32_t y = 0; y < 72; ++y) {
    for (std::uint32_t x = 0; x < 144; ++x) {
      std::uint8_t* p = &image.pixels[(y * 144 + x) * 4];
      // f runs from 0 at the top-left to (143 + 2·71)/288 ≈ 0.99 at the bottom-right. Red
      // therefore goes from 255 to 136, green from 150 to 31 and blue from 40 to 237, all within a
      // byte.
      double f = (x + 2.0 * y) / 288;
      p[0] = static_cast<std::uint8_t>(255 - 120 * f);
      p[1] = static_cast<std::uint8_t>(150 - 120 * f);
      p[2] = static_cast<std::uint8_t>(40 + 200 * f);
      p[3] = 255;
    }
  }
  return image;
}

// Saves the part of the screen and gives the pixel at a point inside it (R, G, B).
std::vector<int> screenshot(const surface::Rect& area, const std::string& file, surface::Point at) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(
      root, static_cast<int>(area.origin.x), static_cast<int>(area.origin.y),
      static_cast<int>(area.size.width), static_cast<int>(area.size.height));
  // An unreadable area gives an empty vector, which near_color never matches.
  if (!shot) return {};
  gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  // The point is relative to the captured area and truncated to whole pixels.
  const guchar* p = pixels + static_cast<int>(at.y) * stride + static_cast<int>(at.x) * channels;
  // Only the first three channels are read, so an alpha channel, when present, is ignored.
  std::vector<int> rgb{p[0], p[1], p[2]};
  g_object_unref(shot);
  return rgb;
}

bool near_color(const std::vector<int>& rgb, int r, int g, int b) {
  // Each channel must be within 11 of the target, for example 0x1A ± 11 for red.
  return rgb.size() == 3 && std::abs(rgb[0] - r) < 12 && std::abs(rgb[1] - g) < 12 &&
         std::abs(rgb[2] - b) < 12;
}

// The pixel at the point once it is near the colour (or, with `near` false, once it is not),
// as the X server paints a frame or two after the window shows; as it last was when the limit
// ended the wait.
std::vector<int> pixel_when(const surface::Rect& area, const std::string& file, surface::Point at,
                            int r, int g, int b, bool near = true) {
  std::vector<int> pixel;
  // spin_until's result is ignored: the last pixel read comes back either way, so the caller's
  // assertion prints what was on screen.
  spin_until(
      [&] {
        pixel = screenshot(area, file, at);
        return near_color(pixel, r, g, b) == near;
      },
      kWaitLimit);
  return pixel;
}

// The shown placement's window and a point of its background, away from the text.
std::pair<surface::Rect, surface::Point> shown_background(bool card) {
  // Points are relative to the window. The strip is 24 px tall, so y 12 is its middle row.
  if (card) return {native_layer().panel()->frame(), {200, 75}};
  return {native_layer().strip_host()->window()->frame(), {240, 12}};
}

bool run_xdotool(const std::vector<std::string>& args) {
  StubProcess xdotool;
  std::vector<std::string> argv{ORVANE_XDOTOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!xdotool.spawn(argv)) return false;
  xdotool.first_line();  // ends when it exits
  return true;
}

// The frame clocks of this process's popup windows that are on screen.
std::vector<GdkFrameClock*> shown_frame_clocks() {
  std::vector<GdkFrameClock*> clocks;
  GList* windows = gtk_window_list_toplevels();
  // Walks every toplevel, popups included, and skips those not mapped.
  for (GList* w = windows; w; w = w->next) {
    GtkWidget* widget = GTK_WIDGET(w->data);
    if (!gtk_widget_get_mapped(widget)) continue;
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) clocks.push_back(clock);
  }
  // Frees only the list; the windows in it are not released.
  g_list_free(windows);
  return clocks;
}

// How many frames the windows on screen run within the time.
int frames_within(std::chrono::milliseconds time) {
  int frames = 0;
  std::vector<std::pair<GdkFrameClock*, gulong>> handlers;
  for (GdkFrameClock* clock : shown_frame_clocks()) {
    handlers.emplace_back(
        clock, g_signal_connect_swapped(clock, "update", G_CALLBACK(+[](int* count) { ++*count; }),
                                        &frames));
  }
  // The condition never holds, so this runs the main loop for the whole time.
  spin_until([] { return false; }, time);
  // Each handler is disconnected before frames, which they point at, goes out of scope.
  for (auto [clock, handler] : handlers) g_signal_handler_disconnect(clock, handler);
  return frames;
}

// This process's one popup window on screen (the shown card), or null.
GtkWidget* shown_popup() {
  GtkWidget* shown = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    GtkWidget* widget = GTK_WIDGET(w->data);
    // If several popups are mapped, the last one in the list wins.
    if (gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_POPUP &&
        gtk_widget_get_mapped(widget)) {
      shown = widget;
    }
  }
  g_list_free(windows);
  return shown;
}

// The primary monitor's work area and geometry.
std::pair<GdkRectangle, GdkRectangle> work_area_and_screen() {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
  // Falls back to monitor 0 when no primary monitor is set.
  if (!monitor) monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  GdkRectangle area, geometry;
  gdk_monitor_get_workarea(monitor, &area);
  gdk_monitor_get_geometry(monitor, &geometry);
  return {area, geometry};
}

TEST_F(PlacementOnDisplay, ACardAndAStripAreShownClickedAndHiddenBySleep) {
  ASSERT_TRUE(spin_until([] { return ov_status() & NativeStatus::menu_bar_available; }, kWaitLimit))
      << "the tray's presence never reached the slot test";
  EXPECT_EQ(ov_status() & (NativeStatus::awake | NativeStatus::unlocked),
            NativeStatus::awake | NativeStatus::unlocked)
      << "the stand-in session counts as usable";

  ov_creative_image image = gradient();
  // After the headline, colour and image, the flags are card, cover, sound, dark_text and preview,
  // so this is a card.
  ASSERT_TRUE(ov_show_image("card-1", "Fresh coffee, delivered", "#1A73E8", &image, true, false,
                            false, false, false));
  ASSERT_TRUE(spin_until(visible, kWaitLimit));
  const surface::Rect card = native_layer().panel()->frame();
  // Polls because the X server paints the window a frame or two after it shows.
  std::vector<int> background =
      pixel_when(card, "/tmp/orvane-card.png", {200, 75}, 0x1A, 0x73, 0xE8);
  EXPECT_TRUE(near_color(background, 0x1A, 0x73, 0xE8))
      << "the card's background at (200, 75): " << ::testing::PrintToString(background);

  // A click in the middle of the card, from outside the process.
  ASSERT_TRUE(run_xdotool({"mousemove", std::to_string(static_cast<int>(card.origin.x + 200)),
                           std::to_string(static_cast<int>(card.origin.y + 50)), "click", "1"}));
  char* clicked = nullptr;
  // ov_take_click hands over a string that the caller frees with ov_free.
  ASSERT_TRUE(spin_until([&] { return (clicked = ov_take_click()) != nullptr; }, kWaitLimit));
  EXPECT_STREQ(clicked, "card-1");
  ov_free(clicked);

  // A strip with cover set; the card goes as soon as the call returns.
  ASSERT_TRUE(ov_show_image("strip-1", "Fresh coffee, delivered", "#2E7D32", &image, false, true,
                            false, false, false));
  EXPECT_EQ(native_layer().panel(), nullptr);
  ASSERT_TRUE(spin_until(visible, kWaitLimit));
  auto [area, geometry] = work_area_and_screen();
  // The strip sits at the right end of the work area, centred in the panel: y = geometry.y + (32 −
  // 24)/2 = geometry.y + 4, with a size of 280 × 24.
  auto screen = surface::Rect{{static_cast<double>(area.x + area.width - 280),
                               static_cast<double>(geometry.y + (panel_height - 24) / 2)},
                              {280, 24}};
  std::vector<int> strip = pixel_when(screen, "/tmp/orvane-strip.png", {240, 12}, 0x2E, 0x7D, 0x32);
  EXPECT_TRUE(near_color(strip, 0x2E, 0x7D, 0x32))
      << "the strip's background at (240, 12): " << ::testing::PrintToString(strip);

  // Sleep, as logind announces it, takes the card away at once.
  ASSERT_TRUE(ov_show_image("card-2", "Fresh coffee, delivered", "#1A73E8", nullptr, true, false,
                            false, false, false));
  ASSERT_TRUE(spin_until(visible, kWaitLimit));
  signals.clear();
  GVariantBuilder args;
  // EmitSignal takes the interface, the signal name, its signature "b", and the arguments as an
  // array of variants; a single TRUE announces the coming sleep.
  g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
  g_variant_builder_add(&args, "v", g_variant_new_boolean(TRUE));
  ASSERT_TRUE(mock_call("EmitSignal", g_variant_new("(sssav)", "org.freedesktop.login1.Manager",
                                                    "PrepareForSleep", "b", &args)));
  // The signal reaches the layer through the main loop, so the test spins until something is
  // recorded.
  ASSERT_TRUE(spin_until([] { return !signals.empty(); }, kWaitLimit));
  EXPECT_EQ(signals, std::vector<std::uint32_t>{5});
  EXPECT_EQ(native_layer().panel(), nullptr);
  std::uint32_t status = ov_status();
  // Sleep clears awake and visible and sets interrupted in the same reading.
  EXPECT_EQ(status & (NativeStatus::awake | NativeStatus::visible), 0u);
  EXPECT_EQ(status & NativeStatus::interrupted, NativeStatus::interrupted);
  // Waits until the card's blue is no longer at the point, then checks that it stayed gone.
  EXPECT_FALSE(near_color(
      pixel_when(card, "/tmp/orvane-after-sleep.png", {200, 75}, 0x1A, 0x73, 0xE8, false), 0x1A,
      0x73, 0xE8))
      << "the card is gone from the screen";
}

// The screen locker's screensaver crashes while active: the screens count as awake again and
// the next placement shows, without a suspend and resume.
TEST_F(PlacementOnDisplay, APlacementShowsAgainOnceAnActiveScreensaverHasGone) {
  constexpr char saver[] = "org.gnome.ScreenSaver";
  auto owned = [&] {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", saver), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean has_owner = FALSE;
    // A failed call leaves has_owner FALSE.
    if (reply) g_variant_get(reply, "(b)", &has_owner);
    if (reply) g_variant_unref(reply);
    return has_owner == TRUE;
  };
  auto screensaver = std::make_unique<StubProcess>();
  // dbusmock's gnome_screensaver template, started on the session bus.
  ASSERT_TRUE(screensaver->spawn(
      {ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--session", "--template", "gnome_screensaver"}));
  ASSERT_TRUE(spin_until(owned, std::chrono::seconds(10)));
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, saver, "/org/gnome/ScreenSaver", saver, "SetActive", g_variant_new("(b)", TRUE),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  // Activating the screensaver must clear awake within 5 s, and while it is active no card shows.
  ASSERT_TRUE(spin_until([] { return (ov_status() & NativeStatus::awake) == 0; },
                         std::chrono::seconds(5)))
      << "the active screensaver puts the screens to sleep";
  EXPECT_FALSE(ov_show_image("card-1", "Fresh coffee, delivered", "#1A73E8", nullptr, true, false,
                             false, false, false));

  // After the StubProcess is destroyed, awake and unlocked must both return within 10 s for the
  // next card to show.
  screensaver.reset();  // crashed
  ASSERT_TRUE(spin_until(
      [] {
        return (ov_status() & (NativeStatus::awake | NativeStatus::unlocked)) ==
               (NativeStatus::awake | NativeStatus::unlocked);
      },
      std::chrono::seconds(10)))
      << "awake and usable again";
  ASSERT_TRUE(ov_show_image("card-1", "Fresh coffee, delivered", "#1A73E8", nullptr, true, false,
                            false, false, false));
  EXPECT_TRUE(spin_until(visible, std::chrono::seconds(3)));
}

// The windows of this process on screen, as the X server has them.
std::vector<GdkRectangle> mapped_windows() {
  std::vector<GdkRectangle> shown;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    GtkWidget* widget = GTK_WIDGET(w->data);
    if (!gtk_widget_get_mapped(widget)) continue;
    GdkRectangle r;
    gdk_window_get_frame_extents(gtk_widget_get_window(widget), &r);
    shown.push_back(r);
  }
  g_list_free(windows);
  return shown;
}

TEST_F(PlacementOnDisplay, TheStripSitsOverThePanelOutsideTheWorkArea) {
  auto [area, geometry] = work_area_and_screen();
  // The work area starts panel_height below the screen's top; otherwise the strip's expected
  // position has no basis.
  ASSERT_EQ(area.y - geometry.y, panel_height) << "the stand-in panel's strut reached GTK";
  ASSERT_TRUE(
      spin_until([] { return ov_status() & NativeStatus::menu_bar_available; }, kWaitLimit));
  ASSERT_TRUE(ov_show_image("strip-1", "Fresh coffee, delivered", "#2E7D32", nullptr, false, false,
                            false, false, false));
  ASSERT_TRUE(spin_until(visible, kWaitLimit));
  const std::vector<GdkRectangle> shown = mapped_windows();
  // Only the strip's window is mapped, so its frame extents can be checked directly.
  ASSERT_EQ(shown.size(), 1u) << "the strip's window alone";
  const GdkRectangle& strip = shown[0];
  EXPECT_EQ(strip.width, 280);
  EXPECT_GE(strip.y, geometry.y);
  EXPECT_LE(strip.y + strip.height, area.y) << "above the work area";
  // The strip's right edge meets the work area's right edge.
  EXPECT_EQ(strip.x + strip.width, area.x + area.width);
}

// A strip left standing, as a hold keeps it, while the panel changes its band: the next status
// reading finds the strip moved into the band there is now, or the slot gone, and then the
// strip goes as the hold takes it down.
TEST_F(PlacementOnDisplay, AHeldStripFollowsItsBandOrGoesWithIt) {
  struct Band {
    long top, bottom;
  };
  struct Schedule {
    const char* name;
    std::vector<Band> bands;  // one after another; the last with no height leaves no slot
  };
  const std::vector<Schedule> schedules = {
      {"the band goes", {{0, 0}}},
      {"the band moves to the bottom", {{0, panel_height}}},
      {"to the bottom, back to the top, then gone", {{0, panel_height}, {panel_height, 0}, {0, 0}}},
  };
  const GdkRectangle geometry = work_area_and_screen().second;
  for (const Schedule& schedule : schedules) {
    SCOPED_TRACE(schedule.name);
    // Every schedule starts from a top band of panel_height with a strip shown.
    set_panel_band(panel_height, 0);
    ASSERT_TRUE(
        spin_until([] { return ov_status() & NativeStatus::menu_bar_available; }, kWaitLimit));
    ASSERT_TRUE(ov_show_image("strip-1", "Fresh coffee, delivered", "#2E7D32", nullptr, false,
                              false, false, false, false));
    ASSERT_TRUE(spin_until(visible, kWaitLimit));
    for (const Band& band : schedule.bands) {
      set_panel_band(band.top, band.bottom);
      // A band with neither top nor bottom height leaves no slot.
      const bool slot = band.top > 0 || band.bottom > 0;
      EXPECT_TRUE(spin_until(
          [&] { return ((ov_status() & NativeStatus::menu_bar_available) != 0) == slot; },
          kWaitLimit))
          << "the slot as the band has it";
      if (!slot) {
        EXPECT_FALSE(visible());
        // The strip is already not visible; ov_hide must then drop its host and unmap its window.
        ov_hide();  // what the hold does once the slot is gone
        EXPECT_EQ(native_layer().strip_host(), nullptr);
        EXPECT_TRUE(spin_until([] { return mapped_windows().empty(); }, kWaitLimit))
            << "no strip window left on screen";
        continue;
      }
      // For a bottom band, y is the screen's bottom minus its height. For example, a 1080-high
      // screen at y 0 with a 32 px band gives 1048.
      const long band_y = band.top > 0 ? geometry.y : geometry.y + geometry.height - band.bottom;
      const long band_height = band.top > 0 ? band.top : band.bottom;
      // Each status reading, as the engine's passes take them, lets the strip follow.
      EXPECT_TRUE(spin_until(
          [&] {
            // Reading the status is what moves the strip, so the test reads it on every poll.
            static_cast<void>(ov_status());
            const auto shown = mapped_windows();
            return shown.size() == 1 && shown[0].y >= band_y &&
                   shown[0].y + shown[0].height <= band_y + band_height;
          },
          kWaitLimit))
          << "the strip's window inside the band from y " << band_y;
      EXPECT_TRUE(spin_until(visible, kWaitLimit));
      const surface::Rect frame = native_layer().strip_host()->window()->frame();
      // Only saved for inspection; the pixel returned is not checked.
      screenshot({{0, static_cast<double>(band_y)},
                  {static_cast<double>(geometry.width), static_cast<double>(band_height)}},
                 "/tmp/orvane-held-strip-band.png", {frame.origin.x + 10, 4});
    }
    ov_hide();
  }
  // Restores the top band and waits for GTK to see it, so later tests find the work area SetUp
  // expects.
  set_panel_band(panel_height, 0);
  ASSERT_TRUE(spin_until([] { return work_area_and_screen().first.y == panel_height; },
                         kWaitLimit));
}

TEST_F(PlacementOnDisplay, ASecondStripReplacesTheFirstThroughTheFullTransition) {
  ASSERT_TRUE(
      spin_until([] { return ov_status() & NativeStatus::menu_bar_available; }, kWaitLimit));
  auto [area, geometry] = work_area_and_screen();
  const surface::Rect strip{{static_cast<double>(area.x + area.width - 280),
                             static_cast<double>(geometry.y + (panel_height - 24) / 2)},
                            {280, 24}};
  struct Shown {
    const char* placement;
    const char* color;
    int r, g, b;
  } shown[] = {{"strip-1", "#2E7D32", 0x2E, 0x7D, 0x32}, {"strip-2", "#C62828", 0xC6, 0x28, 0x28}};
  OVAdHostView* host = nullptr;
  for (const Shown& s : shown) {
    ASSERT_TRUE(ov_show_image(s.placement, "Fresh coffee, delivered", s.color, nullptr, false,
                              false, false, false, false))
        << s.placement;
    if (host) {
      // A second strip reuses the host of the first instead of making a new one.
      EXPECT_EQ(native_layer().strip_host(), host) << "the host stays for the next strip";
    }
    host = native_layer().strip_host();
    // Right after ov_show_image, visible stays clear until the transition finishes.
    EXPECT_FALSE(visible()) << s.placement << ": not before its transition ends";
    ASSERT_TRUE(spin_until(visible, kWaitLimit)) << s.placement;
    std::vector<int> pixel = pixel_when(strip, std::string("/tmp/orvane-") + s.placement + ".png",
                                        {240, 12}, s.r, s.g, s.b);
    EXPECT_TRUE(near_color(pixel, s.r, s.g, s.b))
        << s.placement << " at (240, 12): " << ::testing::PrintToString(pixel);
  }
  char* clicked = nullptr;
  // Clicks the strip's centre, 140, 12, while the second strip is shown; the click must name that
  // strip.
  ASSERT_TRUE(run_xdotool({"mousemove", std::to_string(static_cast<int>(strip.origin.x + 140)),
                           std::to_string(static_cast<int>(strip.origin.y + 12)), "click", "1"}));
  ASSERT_TRUE(spin_until([&] { return (clicked = ov_take_click()) != nullptr; }, kWaitLimit));
  EXPECT_STREQ(clicked, "strip-2");
  ov_free(clicked);
}

// The background sits 1 px inside the window; on an opaque window the ring around it must not
// show black.
TEST_F(PlacementOnDisplay, WithoutACompositorCardAndStripAreTheirColourToEveryEdge) {
  // The edge checks below assume an opaque window, which needs no compositor.
  ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default())) << "Xvfb composites nothing";
  ASSERT_TRUE(
      spin_until([] { return ov_status() & NativeStatus::menu_bar_available; }, kWaitLimit));
  for (bool card : {true, false}) {
    const char* form = card ? "card" : "strip";
    ASSERT_TRUE(ov_show_image("placement-1", "Fresh coffee, delivered", "#1A73E8", nullptr, card,
                              false, false, false, false))
        << form;
    ASSERT_TRUE(spin_until(visible, kWaitLimit)) << form;
    const auto [shown, background] = shown_background(card);
    // The last frame drawn: the background shows away from the edges.
    pixel_when(shown, std::string("/tmp/orvane-") + form + "-edges.png", background, 0x1A, 0x73,
               0xE8);
    // Width and height of the window; w − 1 and h − 1 are its last column and row.
    const double w = shown.size.width, h = shown.size.height;
    struct Edge {
      const char* name;
      surface::Point at;
    } edges[] = {{"top-left corner", {0, 0}},     {"top edge", {w / 2, 0}},
                 {"bottom edge", {w / 2, h - 1}}, {"left edge", {0, h / 2}},
                 {"right edge", {w - 1, h / 2}},  {"bottom-right corner", {w - 1, h - 1}}};
    for (const Edge& edge : edges) {
      std::vector<int> pixel =
          screenshot(shown, std::string("/tmp/orvane-") + form + "-edges.png", edge.at);
      EXPECT_TRUE(near_color(pixel, 0x1A, 0x73, 0xE8))
          << form << ", " << edge.name << ": " << ::testing::PrintToString(pixel);
    }
    // Hidden so the next form starts with nothing shown.
    ov_hide();
  }
}

TEST_F(PlacementOnDisplay, ASettledPlacementRunsNoFrames) {
  for (bool card : {true, false}) {
    ASSERT_TRUE(ov_show_image("placement-1", "Fresh coffee, delivered", "#1A73E8", nullptr, card,
                              false, false, false, false));
    ASSERT_TRUE(spin_until(visible, kWaitLimit));
    // A shown placement must have at least one frame clock, or the frame count below would prove
    // nothing.
    ASSERT_FALSE(shown_frame_clocks().empty());
    const auto [shown, background] = shown_background(card);
    pixel_when(shown, "/tmp/orvane-settled.png", background, 0x1A, 0x73, 0xE8);  // drawn
    // Once drawn, at most two frame updates may run in a whole second.
    EXPECT_LE(frames_within(std::chrono::seconds(1)), 2) << (card ? "card" : "strip");
    ov_hide();
  }
}

// With no window manager to keep the card floating, the workspace window brought forward (an
// offer opened from the card: the application activated, then its window shown) would cover
// it, and its display go on being recorded while partly hidden.
TEST_F(PlacementOnDisplay, ACardStaysAboveTheWorkspaceWindowBroughtForward) {
  ASSERT_TRUE(ov_show_image("placement-1", "Fresh coffee, delivered", "#1A73E8", nullptr, true,
                            false, false, false, false));
  ASSERT_TRUE(spin_until(visible, kWaitLimit));
  GtkWidget* card = shown_popup();
  ASSERT_NE(card, nullptr);
  const auto [frame, background] = shown_background(true);

  // The workspace window's stand-in, over the card's left two thirds.
  GtkWidget* workspace = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The workspace window is placed 200 px left of and 20 px above the card's origin, so it
  // overlaps the card.
  gtk_window_move(GTK_WINDOW(workspace), static_cast<int>(frame.origin.x) - 200,
                  static_cast<int>(frame.origin.y) - 20);
  gtk_window_set_default_size(GTK_WINDOW(workspace), 440, 200);
  for (const char* step : {"shown", "brought forward again"}) {
    SCOPED_TRACE(step);
    gtk_window_present(GTK_WINDOW(workspace));
    // The window is presented first and the application activated after it, in the order an offer
    // opened from the card produces.
    ov_activate_app();
    // stands_above must report the card above the workspace window, then the card's colour must
    // show at its background point.
    ASSERT_TRUE(spin_until([&] { return stands_above(card, workspace); }, kWaitLimit))
        << "the workspace window covers the card";
    EXPECT_TRUE(near_color(
        pixel_when(frame, "/tmp/orvane-card-over-workspace.png", background, 0x1A, 0x73, 0xE8),
        0x1A, 0x73, 0xE8));
  }
  gtk_widget_destroy(workspace);
}

}  // namespace
}  // namespace orvane::native
