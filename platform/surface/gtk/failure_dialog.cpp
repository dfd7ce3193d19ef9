/*
 * Runs a blocking GTK error dialog for a program that fails to start.
 */
#include "platform/surface/gtk/failure_dialog.h"

#include <gtk/gtk.h>

namespace orvane::surface {

void show_failure_dialog(const std::string& heading, const std::string& reason) {
  // gtk_init_check instead of gtk_init, so a missing display returns here rather than aborting.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", heading.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "orvane");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Blocks in the dialog's own loop until it is closed.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // The window leaves the screen before the process ends.
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace orvane::surface
