#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/native/codes.h"
#include "desktop/native/native_drivers.h"
#include "desktop/native/ov.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace orvane::native {

// A fresh native layer over headless drivers for every test, and the signals it raised.
class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override { install_headless(); }

  // Starts a fresh layer over new headless drivers.
  void install_headless();

  // ov_init with a small icon, and the recording callback registered.
  void init();
  surface::StatusItem& status_item();
  const surface::Menu& controls_menu();
  const surface::MenuItem& pause_item() { return controls_menu().item(1); }
  // Chooses a controls-menu item as the person would.
  bool choose(const std::string& title) { return surface->choose("orvane", title); }

  static void record_signal(std::uint32_t signal) { signals.push_back(signal); }

  static inline std::vector<std::uint32_t> signals;
  const std::vector<std::uint8_t> icon = {0x89, 'P', 'N', 'G', 1, 2, 3};
  surface::HeadlessDriver* surface = nullptr;
  system::HeadlessDriver* system = nullptr;
  std::shared_ptr<secrets::MemoryStore> keychain;
};

}  // namespace orvane::native
