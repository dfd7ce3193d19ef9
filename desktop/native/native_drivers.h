#pragma once

#include <memory>

#include "platform/secrets/store.h"
#include "platform/surface/driver.h"
#include "platform/system/driver.h"

namespace orvane::native {

// What the native layer works with. A null member takes the application's default: the GTK
// surface driver, the Linux system driver, and the Secret Service store of the session item.
struct NativeDrivers {
  std::unique_ptr<surface::Driver> surface;
  std::unique_ptr<system::Driver> system;
  std::shared_ptr<secrets::Store> keychain;
};

// Starts a fresh native layer over these drivers, with its state as at process start; the next
// ov_init initialises it. Call it on the main thread before ov_init (tests install headless
// drivers this way); the calling thread becomes the layer's main thread.
void install_native_drivers(NativeDrivers drivers);

}  // namespace orvane::native
