#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace orvane::surface {

class View;

// A windowless child of a GTK window that carries the accessibility element of the window's
// content on the accessibility bus: a push button named and described as the view asks, whose
// "press" action, and "cancel" where the view offers one, run the view's own.
GtkWidget* make_accessible_element();

// Points the element at a window's content: the first accessibility element inside it gives
// the texts and actions, looked up whenever a client asks.
void set_accessible_element_root(GtkWidget* element, const std::shared_ptr<View>& root);

// The first view in the tree, depth first, that is an accessibility element, or null.
std::shared_ptr<View> find_accessibility_element(const std::shared_ptr<View>& root);

}  // namespace orvane::surface
