/*
 * Delivers a JSON message to the page script's callback under a numeric id, doing nothing in the
 * page when it has no window.__orvane.
 */
#include "platform/shell/view_handle.h"

namespace orvane::shell::detail {

void call_page(WebKitWebView* view, std::int64_t callback, const std::string& message_json) {
  // Arguments travel as values, never spliced into script text.
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "id", g_variant_new_int64(callback));
  g_variant_dict_insert(&args, "message", "s", message_json.c_str());
  // The fixed script receives id and message as arguments and parses the text inside the page; no
  // completion callback is given, so the outcome is not observed.
  webkit_web_view_call_async_javascript_function(
      view, "const page = window.__orvane; if (page) page.callback(id, JSON.parse(message));", -1,
      g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvane::shell::detail
