#pragma once

namespace orvane::native {

// A top panel of this height as a window manager announces it to the X server named by
// DISPLAY: the work area on the root window, and the check window that says a manager keeps
// it. Made once, before GTK reads the screen; its connection stays open so the check window
// lives as long as the test.
void reserve_top_panel(long height);

// The panel's band changed, as a window manager announces it: a top or a bottom band of the
// height (both 0: no band). After reserve_top_panel.
void set_panel_band(long top, long bottom);

}  // namespace orvane::native
