#pragma once

namespace orvane::native {

// A top panel of this height as a window manager announces it to the X server named by
// DISPLAY: the work area on the root window, and the check window that says a manager keeps
// it. Made once, before GTK reads the screen; its connection stays open so the check window
// lives as long as the test.
void reserve_top_panel(long height);

}  // namespace orvane::native
