/*
 * Test helpers that turn the default GLib main context by hand until a condition holds or a
 * real-time limit passes. run_until is the base: wait_for_load polls the view's URI and loading
 * flag through it, while run_script and save_snapshot start a WebKit asynchronous operation, give
 * its callback a heap-held shared_ptr to an outcome, and wait until the callback fills that
 * outcome. A wait may time out while the callback is still pending, so the outcome is kept alive
 * by the callback's own share.
 */
#include "platform/shell/testing/page_driver.h"

#include <memory>
#include <optional>
#include <thread>

namespace orvane::shell::testing {

bool run_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  // The steady clock keeps the limit unaffected by changes to the wall clock.
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    // The deadline is checked only after pred fails, so a pred that holds at the last moment still
    // wins.
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A non-blocking iteration; when nothing was dispatched, the loop sleeps 2 ms instead of
    // spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

bool wait_for_load(const Window& window) {
  return run_until([&] {
    WebKitWebView* view = window.web_view();
    // Before the first load starts the view has no URI, so a null URI counts as not loaded yet.
    return view && webkit_web_view_get_uri(view) && !webkit_web_view_is_loading(view);
  });
}

std::expected<nlohmann::json, std::string> run_script(const Window& window, std::string_view body) {
  struct Outcome {
    std::optional<std::expected<nlohmann::json, std::string>> value;
  };
  // Shared with the callback, which may come after a timed-out wait has returned.
  auto outcome = std::make_shared<Outcome>();
  WebKitWebView* view = window.web_view();
  if (!view) return std::unexpected("the window has no view");
  std::string wrapped =
      "return JSON.stringify(await (async () => {" + std::string(body) + "})() ?? null);";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The unique_ptr takes over the heap shared_ptr passed as user data and frees it on every
        // return path, releasing the callback's share.
        std::unique_ptr<std::shared_ptr<Outcome>> holder(
            static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome* out = holder->get();
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          out->value = std::unexpected(std::string(error ? error->message : "no result"));
          if (error) g_error_free(error);
          return;
        }
        char* text = jsc_value_to_string(value);
        // Parsed without exceptions: text that is not JSON yields nlohmann's discarded value,
        // which is stored as a result, not an error.
        out->value = nlohmann::json::parse(text, nullptr, false);
        g_free(text);
        g_object_unref(value);
      },
      new std::shared_ptr<Outcome>(outcome));
  // On timeout the callback may still run later, writing into the outcome its own share keeps
  // alive.
  if (!run_until([&] { return outcome->value.has_value(); })) {
    return std::unexpected("the script did not finish in time");
  }
  return *outcome->value;
}

std::expected<void, std::string> save_snapshot(const Window& window, const std::string& png_path) {
  struct Outcome {
    std::optional<std::expected<void, std::string>> value;
    std::string path;
  };
  auto outcome = std::make_shared<Outcome>();
  // The path is copied into the shared outcome because the callback may run after this call, and
  // png_path's owner, are gone.
  outcome->path = png_path;
  WebKitWebView* view = window.web_view();
  if (!view) return std::unexpected("the window has no view");
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> holder(
            static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome* out = holder->get();
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!surface) {
          out->value = std::unexpected(std::string(error ? error->message : "no snapshot"));
          if (error) g_error_free(error);
          return;
        }
        // The surface is destroyed whether or not writing succeeded; a failure is reported with
        // cairo's status text.
        cairo_status_t written = cairo_surface_write_to_png(surface, out->path.c_str());
        cairo_surface_destroy(surface);
        if (written == CAIRO_STATUS_SUCCESS) {
          out->value.emplace();
        } else {
          out->value = std::unexpected(std::string(cairo_status_to_string(written)));
        }
      },
      new std::shared_ptr<Outcome>(outcome));
  if (!run_until([&] { return outcome->value.has_value(); })) {
    return std::unexpected("the snapshot did not finish in time");
  }
  return *outcome->value;
}

}  // namespace orvane::shell::testing
