/*
 * Owns the process's single native layer and the session-item store. The layer lives in a
 * function-local static that only the main thread uses, and native_layer builds it over the
 * default drivers when it is empty. The store sits behind a mutex and is handed out as a
 * shared_ptr copy, so a running call keeps its store even if another one is installed.
 */
#include "desktop/native/native_drivers.h"

#include <chrono>
#include <mutex>

#include "desktop/native/main_thread.h"
#include "desktop/native/native_access.h"
#include "platform/secrets/secret_service_store.h"
#include "platform/surface/gtk/gtk_driver.h"
#include "platform/system/linux/linux_driver.h"

namespace orvane::native {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<NativeLayer>& layer_slot() {
  static std::unique_ptr<NativeLayer> layer;
  return layer;
}

std::mutex keychain_mutex;
std::shared_ptr<secrets::Store> keychain_slot;

// Long enough for a keyring daemon that is being started on demand.
constexpr auto keychain_timeout = 5s;

std::shared_ptr<secrets::Store> default_keychain() {
  return std::make_shared<secrets::SecretServiceStore>(
      secrets::ItemName{"com.orvane.desktop", "supabase-session"}, "orvane session",
      keychain_timeout);
}

std::unique_ptr<NativeLayer> make_layer(NativeDrivers& drivers) {
  auto surface = drivers.surface ? std::move(drivers.surface) : surface::make_gtk_driver();
  auto system = drivers.system ? std::move(drivers.system) : system::make_linux_driver();
  return std::make_unique<NativeLayer>(std::move(surface), std::move(system));
}

}  // namespace

void install_native_drivers(NativeDrivers drivers) {
  record_main_thread();
  // The old layer is destroyed before the new one is made, so two layers never exist at once.
  layer_slot().reset();
  layer_slot() = make_layer(drivers);
  std::lock_guard lock(keychain_mutex);
  // A null store stays null here, and keychain_store builds the Secret Service default on its next
  // call.
  keychain_slot = drivers.keychain ? std::move(drivers.keychain) : nullptr;
}

NativeLayer& native_layer() {
  assert_main_thread();
  std::unique_ptr<NativeLayer>& layer = layer_slot();
  if (!layer) {
    NativeDrivers defaults;
    layer = make_layer(defaults);
  }
  return *layer;
}

std::shared_ptr<secrets::Store> keychain_store() {
  std::lock_guard lock(keychain_mutex);
  if (!keychain_slot) keychain_slot = default_keychain();
  return keychain_slot;
}

}  // namespace orvane::native
