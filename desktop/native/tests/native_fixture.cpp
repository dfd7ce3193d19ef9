/*
 * Builds each test's native layer over headless surface and system drivers and a shared in-memory
 * keychain, and gives the tests access to the status item and its controls menu. install_headless
 * clears the recorded signals and the menu, then hands the drivers to install_native_drivers. init
 * must run after it for status_item and controls_menu to find anything.
 */
#include "desktop/native/tests/native_fixture.h"

#include <stdexcept>

namespace orvane::native {

void NativeTest::install_headless() {
  signals.clear();
  menu.reset();
  auto surface_driver = std::make_unique<surface::HeadlessDriver>();
  auto system_driver = std::make_unique<system::HeadlessDriver>();
  // The raw pointers are taken before the unique_ptrs are moved into install_native_drivers.
  surface = surface_driver.get();
  system = system_driver.get();
  keychain = std::make_shared<secrets::MemoryStore>();
  install_native_drivers({std::move(surface_driver), std::move(system_driver), keychain});
}

void NativeTest::init() {
  ov_init(icon.data(), icon.size());
  ov_set_signal(&NativeTest::record_signal);
  // The menu is captured only if the item exists at this point; otherwise controls_menu throws.
  if (surface->status_item("orvane")) menu = status_item().menu();
}

surface::StatusItem& NativeTest::status_item() {
  surface::StatusItem* item = surface->status_item("orvane");
  if (!item) throw std::runtime_error("no status item");
  return *item;
}

const surface::Menu& NativeTest::controls_menu() {
  if (!menu) throw std::runtime_error("no menu attached at init");
  return *menu;
}

}  // namespace orvane::native
