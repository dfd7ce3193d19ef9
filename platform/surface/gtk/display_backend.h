#pragma once

namespace orvane::surface {

// Called before GTK starts. On a Wayland session that also offers XWayland (DISPLAY is set),
// holds GDK to its X11 backend: a Wayland client cannot place its windows at screen
// coordinates, and the card and the strip must stand where they belong. Elsewhere, or when
// GDK_BACKEND names a choice of its own, GDK chooses as usual.
void prefer_x11_on_wayland();

}  // namespace orvane::surface
