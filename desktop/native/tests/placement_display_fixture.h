#pragma once

// Placements through the GTK driver and the Linux system driver on a real X server, with
// stand-ins for logind (python3-dbusmock, on the session bus standing in for the system bus)
// and for the StatusNotifier watcher.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/native/codes.h"
#include "desktop/native/ov.h"
#include "desktop/native/tests/stub_process.h"

namespace orvane::native {

// The signals raised since the fixture was set up.
extern std::vector<std::uint32_t> signals;

// Runs the main loop until the condition holds or the time is up; gives the condition.
bool spin_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The limit of a wait for the X server, the bus or the main loop: it only ends a hang.
inline constexpr std::chrono::seconds kWaitLimit{60};

// The stand-in panel's height (see top_panel.h).
constexpr long panel_height = 32;

class PlacementOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Whether GTK exports its windows on the accessibility bus (decided once per process).
  virtual bool accessibility_bus() const { return false; }
  bool mock_call(const char* method, GVariant* args);
  static bool visible() { return ov_status() & NativeStatus::visible; }

  GDBusConnection* bus_ = nullptr;
  StubProcess watcher_;
  StubProcess logind_;
};

}  // namespace orvane::native
