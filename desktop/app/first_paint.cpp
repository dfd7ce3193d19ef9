#include "desktop/app/first_paint.h"

#include <cmath>
#include <string>

#include "desktop/native/log_sink.h"

namespace orvane::desktop {
namespace {

// Resolves with the mark's time once the page has set it (at once when it already has).
constexpr char kReadMark[] = R"js(
const found = () => performance.getEntriesByName("workspace-first-paint", "mark")[0];
const mark = found() ?? await new Promise((resolve) => {
  const observer = new PerformanceObserver(() => {
    if (found()) {
      observer.disconnect();
      resolve(found());
    }
  });
  observer.observe({ type: "mark" });
});
return mark.startTime;
)js";

void mark_read(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!value) return;
  if (jsc_value_is_number(value)) {
    const long ms = std::lround(jsc_value_to_double(value));
    native::log_line("workspace first paint " + std::to_string(ms) +
                     " ms after its page began loading");
  }
  g_object_unref(value);
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(load_changed), nullptr);
  webkit_web_view_call_async_javascript_function(view, kReadMark, -1, nullptr, nullptr, nullptr,
                                                 nullptr, mark_read, nullptr);
}

}  // namespace

void log_first_paint(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
}

}  // namespace orvane::desktop
