// The GTK save panel, answered by the test from inside the event loop that keeps running while
// the panel is up.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/surface/gtk/gtk_driver.h"

namespace orvane::surface {
namespace {

struct Answer {
  gint response;
  std::string file;
  std::string title_seen;
  std::string name_seen;
};

// The open file chooser dialog, or null.
GtkWidget* open_chooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* link = windows; link; link = link->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(link->data) && gtk_widget_get_visible(GTK_WIDGET(link->data))) {
      found = GTK_WIDGET(link->data);
    }
  }
  g_list_free(windows);
  return found;
}

gboolean press_answer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  GtkWidget* dialog = open_chooser();
  if (!dialog) return G_SOURCE_REMOVE;
  // Through the panel's own button, as the person would, so the chooser checks the choice.
  gtk_button_clicked(
      GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), answer->response)));
  return G_SOURCE_CONTINUE;  // again, until the panel is gone
}

gboolean answer_when_shown(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  GtkWidget* dialog = open_chooser();
  if (!dialog || !gtk_widget_get_mapped(dialog)) return G_SOURCE_CONTINUE;
  answer->title_seen = gtk_window_get_title(GTK_WINDOW(dialog));
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
  answer->name_seen = name ? name : "";
  g_free(name);
  if (!answer->file.empty()) {
    std::filesystem::path file(answer->file);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), file.parent_path().c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), file.filename().c_str());
  }
  g_timeout_add(200, press_answer, answer);
  return G_SOURCE_REMOVE;
}

SavePanel panel() {
  return {.title = "Save account records",
          .proposed_name = "orvane-account.json",
          .folder = std::nullopt,
          .allowed_types = {{"JSON", "application/json", "*.json"}},
          .can_create_folders = true};
}

class GtkSavePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset (run under xvfb-run)";
    // The plain GTK dialog, without the portal or the accessibility bus, whose start-up races
    // with other display tests.
    g_setenv("GTK_USE_PORTAL", "0", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "GTK cannot open the display";
  }
};

TEST_F(GtkSavePanel, CancelAnswersNone) {
  auto driver = make_gtk_driver();
  Answer answer{GTK_RESPONSE_CANCEL, "", "", ""};
  g_timeout_add(20, answer_when_shown, &answer);
  EXPECT_EQ(driver->run_save_panel(panel()), std::nullopt);
  EXPECT_EQ(answer.title_seen, "Save account records");
  EXPECT_EQ(answer.name_seen, "orvane-account.json");
}

TEST_F(GtkSavePanel, AcceptAnswersTheChosenFile) {
  auto driver = make_gtk_driver();
  char folder[] = "/tmp/orvane-panel-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string file = std::string(folder) + "/records.json";
  Answer answer{GTK_RESPONSE_ACCEPT, file, "", ""};
  g_timeout_add(20, answer_when_shown, &answer);
  EXPECT_EQ(driver->run_save_panel(panel()), std::filesystem::path(file));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvane::surface
