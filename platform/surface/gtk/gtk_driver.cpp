/*
 * Implements the platform Driver on GTK. It installs a render context that reads the monotonic
 * clock and posts work as idle callbacks, hands out Cairo-backed window renderers and snapshots,
 * and builds status items on the app indicator with icons in a temporary folder it deletes on
 * destruction. Save panels run a nested main loop until answered, and URLs are checked before
 * going to the desktop's default handler.
 */
#include "platform/surface/gtk/gtk_driver.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <system_error>

#include "platform/surface/gtk/app_indicator_renderer.h"
#include "platform/surface/gtk/cairo_painter.h"
#include "platform/surface/gtk/event_sound.h"
#include "platform/surface/gtk/gtk_window_renderer.h"
#include "platform/surface/render_context.h"

namespace orvane::surface {
namespace {

// Sound-theme event played for every play_sound request, whatever name is asked for.
constexpr char card_sound_event[] = "message";

// Shared between run_save_panel and its response handler; the response defaults to cancel.
struct SavePanelWait {
  GMainLoop* loop;
  gint response = GTK_RESPONSE_CANCEL;
};

void on_save_panel_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* wait = static_cast<SavePanelWait*>(data);
  wait->response = response;
  g_main_loop_quit(wait->loop);
}

// CLOCK_MONOTONIC, which does not count time spent suspended.
double monotonic_seconds() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

// Runs once, then removes its source; delete_posted frees the function object when the source
// goes.
gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

class GtkDriver : public Driver {
 public:
  GtkDriver() {
    // Without a temporary folder icon_dir_ stays empty, and make_status_item then builds items
    // with no renderer.
    if (gchar* dir = g_dir_make_tmp("orvane-status-XXXXXX", nullptr)) {
      icon_dir_ = dir;
      g_free(dir);
    }
    // Posted work runs from the main loop once the current event is handled.
    install_render_context(
        {.owner = this, .media_time = monotonic_seconds, .post = [](std::function<void()> work) {
           g_idle_add_full(G_PRIORITY_DEFAULT, run_posted,
                           new std::function<void()>(std::move(work)), delete_posted);
         }});
  }

  ~GtkDriver() override {
    // Removes the context registered for this driver, then the icon folder with everything in it,
    // ignoring errors.
    remove_render_context(this);
    std::error_code ignored;
    if (!icon_dir_.empty()) std::filesystem::remove_all(icon_dir_, ignored);
  }

  std::unique_ptr<WindowRenderer> make_window_renderer() override {
    return make_gtk_window_renderer();
  }

  std::optional<Screen> main_screen() override { return primary_screen(); }

  std::optional<Bitmap> snapshot(const View& view, double scale) override {
    return render_view(view, scale, media_time());
  }

  // No sound theme player is part of the desktop stack here: the display's bell stands in.
  // The desktop's sound theme stands for the named system sound: its "message" event.
  void play_sound(const std::string&) override {
    // With no display the request is dropped; the result of playing is ignored.
    if (gdk_display_get_default()) play_event_sound(card_sound_event);
  }

  std::unique_ptr<StatusItem> make_status_item(std::string autosave_name) override {
    // With no display or no icon folder, the item is built without a renderer and with false where
    // a rendered item passes true.
    if (!gdk_display_get_default() || icon_dir_.empty()) {
      return std::make_unique<StatusItem>(std::move(autosave_name), nullptr, false);
    }
    auto renderer = std::make_unique<AppIndicatorRenderer>(autosave_name, icon_dir_);
    return std::make_unique<StatusItem>(std::move(autosave_name), std::move(renderer), true);
  }

  double media_time() const override { return monotonic_seconds(); }

  std::optional<std::filesystem::path> run_save_panel(const SavePanel& panel) override {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        panel.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
    // Local files only, so get_filename below yields a path; overwriting an existing file asks
    // first.
    gtk_file_chooser_set_local_only(as_chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
    gtk_file_chooser_set_create_folders(as_chooser, panel.can_create_folders);
    if (panel.folder) gtk_file_chooser_set_current_folder(as_chooser, panel.folder->c_str());
    gtk_file_chooser_set_current_name(as_chooser, panel.proposed_name.c_str());
    for (const FileType& type : panel.allowed_types) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, type.name.c_str());
      gtk_file_filter_add_mime_type(filter, type.mime_type.c_str());
      // Each type matches by its MIME type or by its file pattern.
      gtk_file_filter_add_pattern(filter, type.pattern.c_str());
      gtk_file_chooser_add_filter(as_chooser, filter);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

    // Shown without blocking the event loop; the nested loop ends with the person's answer.
    SavePanelWait wait{g_main_loop_new(nullptr, FALSE)};
    // &wait points into this frame, which outlives the signal because the loop below blocks here
    // until the response arrives.
    g_signal_connect(chooser, "response", G_CALLBACK(on_save_panel_response), &wait);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);

    std::optional<std::filesystem::path> chosen;
    // Only an accepted answer with a filename gives a path; cancelling or closing gives nullopt.
    if (wait.response == GTK_RESPONSE_ACCEPT) {
      if (gchar* file = gtk_file_chooser_get_filename(as_chooser)) {
        chosen = std::filesystem::path(file);
        g_free(file);
      }
    }
    g_object_unref(chooser);
    return chosen;
  }

  // GIO starts the handler with an argument vector; no shell is involved. GLib's own check lets
  // spaces and control characters through, which no absolute URI holds.
  bool open_url(const std::string& url) override {
    // Any byte at or below space, or DEL, refuses the URL before parsing; a URL holding a tab or
    // ending in a newline never reaches g_uri_is_valid.
    const bool blank_or_control =
        std::ranges::any_of(url, [](unsigned char byte) { return byte <= 0x20 || byte == 0x7f; });
    if (blank_or_control || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return false;
    GAppLaunchContext* context = nullptr;
    // The launch uses the display's context when there is a display, and none otherwise.
    if (GdkDisplay* display = gdk_display_get_default()) {
      context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    }
    gboolean opened = g_app_info_launch_default_for_uri(url.c_str(), context, nullptr);
    if (context) g_object_unref(context);
    return opened;
  }

  void activate_application() override {
    // Presents each visible, focusable, ordinary toplevel; popups and windows that refuse focus
    // are left alone.
    GList* windows = gtk_window_list_toplevels();
    for (GList* link = windows; link; link = link->next) {
      GtkWindow* window = GTK_WINDOW(link->data);
      if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
          gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_accept_focus(window)) {
        gtk_window_present_with_time(window, GDK_CURRENT_TIME);
      }
    }
    // Frees only the list; the windows it names are not released.
    g_list_free(windows);
  }

 private:
  std::filesystem::path icon_dir_;
};

}  // namespace

// Each call builds a new driver, which installs its own render context and icon folder.
std::unique_ptr<Driver> make_gtk_driver() { return std::make_unique<GtkDriver>(); }

}  // namespace orvane::surface
