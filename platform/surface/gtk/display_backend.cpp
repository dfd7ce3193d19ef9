/*
 * Reads the session's environment to steer GDK's choice of backend.
 */
#include "platform/surface/gtk/display_backend.h"

#include <gdk/gdk.h>

namespace orvane::surface {
namespace {

// Unset and empty count alike as not set.
bool is_set(const char* name) {
  const char* value = g_getenv(name);
  return value && *value;
}

}  // namespace

void prefer_x11_on_wayland() {
  if (is_set("WAYLAND_DISPLAY") && is_set("DISPLAY") && !is_set("GDK_BACKEND")) {
    gdk_set_allowed_backends("x11");
  }
}

}  // namespace orvane::surface
