// The anchor for the idle, memory and start-up rows: one WebKitGTK window and nothing else,
// showing the page given as the only argument (an empty page without one). Once that page has
// loaded it prints "first paint <ms>" when the page sets the workspace's first-paint mark, read
// the way orvane reads it (desktop/app/page_mark.cpp).
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char read_mark[] =
    "const found = () => performance.getEntriesByName('workspace-first-paint', 'mark')[0];\n"
    "const mark = found() ?? await new Promise((resolve) => {\n"
    "  const observer = new PerformanceObserver(() => {\n"
    "    if (found()) { observer.disconnect(); resolve(found()); }\n"
    "  });\n"
    "  observer.observe({ type: 'mark' });\n"
    "});\n"
    "return mark.startTime;\n";

static gboolean quit_on_close(GtkWidget* window, GdkEvent* event, gpointer data) {
  (void)window;
  (void)event;
  (void)data;
  gtk_main_quit();
  return FALSE;
}

static void mark_read(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  if (!value) return;
  if (jsc_value_is_number(value)) {
    printf("first paint %.0f\n", jsc_value_to_double(value));
    fflush(stdout);
  }
  g_object_unref(value);
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, (gpointer)load_changed, NULL);
  webkit_web_view_call_async_javascript_function(view, read_mark, -1, NULL, NULL, NULL, NULL,
                                                 mark_read, NULL);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare-webview");
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 720);
  g_signal_connect(window, "delete-event", G_CALLBACK(quit_on_close), NULL);

  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  if (argc > 1) {
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  } else {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title>empty</title>", NULL);
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
