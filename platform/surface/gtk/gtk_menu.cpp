/*
 * Turns a Menu into a GTK menu with one widget per item, in the same order. Each widget that is
 * not a separator has its activate signal connected to a callback that chooses its item.
 */
#include "platform/surface/gtk/gtk_menu.h"

#include <gtk/gtk.h>

namespace orvane::surface {
namespace {

void on_item_activate(GtkMenuItem*, gpointer item) { static_cast<const MenuItem*>(item)->choose(); }

}  // namespace

GtkWidget* build_gtk_menu(const Menu& menu, std::vector<GtkWidget*>& item_widgets) {
  GtkWidget* gtk_menu = gtk_menu_new();
  // Cleared first, so that afterwards item_widgets[i] is the widget of menu.item(i).
  item_widgets.clear();
  for (std::size_t i = 0; i < menu.size(); ++i) {
    const MenuItem& item = menu.item(i);
    GtkWidget* widget = item.is_separator() ? gtk_separator_menu_item_new()
                                            : gtk_menu_item_new_with_label(item.title().c_str());
    if (!item.is_separator()) {
      gtk_widget_set_sensitive(widget, item.enabled());
      g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate),
                       const_cast<MenuItem*>(&item));
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), widget);
    item_widgets.push_back(widget);
  }
  return gtk_menu;
}

}  // namespace orvane::surface
