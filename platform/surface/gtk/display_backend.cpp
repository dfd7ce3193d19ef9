#include "platform/surface/gtk/display_backend.h"

#include <gdk/gdk.h>

namespace orvane::surface {
namespace {

bool set(const char* name) {
  const char* value = g_getenv(name);
  return value && *value;
}

}  // namespace

void prefer_x11_on_wayland() {
  if (set("WAYLAND_DISPLAY") && set("DISPLAY") && !set("GDK_BACKEND")) {
    gdk_set_allowed_backends("x11");
  }
}

}  // namespace orvane::surface
