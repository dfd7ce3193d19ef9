#pragma once

#include <memory>

#include "desktop/native/native_layer.h"
#include "platform/secrets/store.h"

namespace orvane::native {

// The process's native layer, made over the default drivers when none were installed. Main
// thread only.
NativeLayer& native_layer();

// The store of the session item. Any thread; each call holds the store it got until done, so
// installing another one never pulls it from under a running call.
std::shared_ptr<secrets::Store> keychain_store();

}  // namespace orvane::native
