#pragma once

#include <gtk/gtk.h>

namespace orvane::native {

// Whether the first window stands above the second among the root window's children, as the
// X server stacks them now.
bool stands_above(GtkWidget* upper, GtkWidget* lower);

}  // namespace orvane::native
