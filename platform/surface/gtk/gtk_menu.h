#pragma once

#include <vector>

#include "platform/surface/menu.h"

typedef struct _GtkWidget GtkWidget;

namespace orvane::surface {

// A new GTK menu (a floating reference, sunk by the caller) with one widget per item of the
// menu, in order; choosing a widget chooses the item, which must outlive the widgets.
GtkWidget* build_gtk_menu(const Menu& menu, std::vector<GtkWidget*>& item_widgets);

}  // namespace orvane::surface
