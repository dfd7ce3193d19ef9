#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/native/codes.h"
#include "desktop/native/native_access.h"
#include "desktop/native/native_drivers.h"
#include "desktop/native/ov.h"
#include "desktop/native/tests/fake_decode_client.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace orvane::native {

// The status bits as the tests name them.
inline constexpr std::uint32_t awake = NativeStatus::awake;
inline constexpr std::uint32_t unlocked = NativeStatus::unlocked;
inline constexpr std::uint32_t visible = NativeStatus::visible;

// A fresh native layer over headless drivers for every test, and the signals it raised.
class NativeTest : public ::testing::Test {
 public:
  void SetUp() override { install_headless(); }
  void TearDown() override { fake_decode_client() = {}; }

  // Starts a fresh layer over new headless drivers.
  void install_headless();

  // ov_init with a small icon, and the recording callback registered.
  void init();
  surface::StatusItem& status_item();
  // The controls menu as attached at init (a strip detaches it from the item).
  const surface::Menu& controls_menu();
  const surface::MenuItem& pause_item() { return controls_menu().item(1); }
  // Chooses a controls-menu item as the person would.
  bool choose(const std::string& title) { return surface->choose("orvane", title); }

  static void record_signal(std::uint32_t signal) { signals.push_back(signal); }

  // A placement with these texts; the other arguments as given.
  struct Show {
    const char* placement = "placement-1";
    const char* headline = "Fresh coffee, delivered";
    const char* color = "#1A73E8";
    ov_creative_image* image = nullptr;
    bool card = true;
    bool cover = false;
    bool sound = false;
    bool dark_text = false;
    bool preview = false;
  };
  static bool show(const Show& s) {
    return ov_show_image(s.placement, s.headline, s.color, s.image, s.card, s.cover, s.sound,
                         s.dark_text, s.preview);
  }
  // ov_init and delivery enabled.
  void init_enabled() {
    init();
    ov_set_controls_enabled(true);
  }
  static NativeLayer& layer() { return native_layer(); }
  // The card's host view, or null.
  static OVAdHostView* card_host() {
    const OVPanel* panel = layer().panel();
    return panel ? dynamic_cast<OVAdHostView*>(panel->content_view().get()) : nullptr;
  }
  // Moves the media clock and runs a frame there.
  void advance_to(double seconds) {
    surface->set_media_time(seconds);
    surface->run_frame();
  }

  static inline std::vector<std::uint32_t> signals;
  const std::vector<std::uint8_t> icon = {0x89, 'P', 'N', 'G', 1, 2, 3};
  surface::HeadlessDriver* surface = nullptr;
  system::HeadlessDriver* system = nullptr;
  std::shared_ptr<secrets::MemoryStore> keychain;
  std::shared_ptr<surface::Menu> menu;
};

}  // namespace orvane::native
