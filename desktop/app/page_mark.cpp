/*
 * Reads a performance mark from the first page a view finishes loading. when_page_marks attaches a
 * heap Watch to "load-changed". On the first finished load, load_changed moves the Watch into a
 * new one, disconnects the handler and runs kReadMark. mark_read then passes a numeric result to
 * the callback and frees the Watch.
 */
#include "desktop/app/page_mark.h"

#include <memory>
#include <utility>

namespace orvane::desktop {
namespace {

// Resolves with the mark's time once the page has set it (at once when it already has).
constexpr char kReadMark[] = R"js(
const found = () => performance.getEntriesByName(name, "mark")[0];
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

// The mark name and the callback, carried first by the signal handler and then by the asynchronous
// script call.
struct Watch {
  std::string mark;
  std::function<void(double)> reached;
};

void mark_read(GObject* view, GAsyncResult* result, gpointer data) {
  // Owning the Watch here frees it on every return path, including a failed script call.
  const std::unique_ptr<Watch> watch(static_cast<Watch*>(data));
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!value) return;
  // A non-number answer is dropped without calling reached.
  if (jsc_value_is_number(value)) watch->reached(jsc_value_to_double(value));
  g_object_unref(value);
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // The watch moves on to the page's answer; disconnecting frees what the handler held.
  auto* watch = new Watch(std::move(*static_cast<Watch*>(data)));
  g_signal_handlers_disconnect_by_data(view, data);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // Passed as the "name" argument, which the script reads as its variable name.
  g_variant_dict_insert(&arguments, "name", "s", watch->mark.c_str());
  webkit_web_view_call_async_javascript_function(view, kReadMark, -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, mark_read, watch);
}

}  // namespace

void when_page_marks(WebKitWebView* view, std::string mark, std::function<void(double)> reached) {
  // The destroy notify frees the Watch when the handler is disconnected or the view goes away
  // before any load finishes.
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(load_changed),
      new Watch{std::move(mark), std::move(reached)},
      [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags{});
}

}  // namespace orvane::desktop
