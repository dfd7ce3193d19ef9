#include "platform/shell/view_handle.h"

namespace orvane::shell::detail {

void call_page(WebKitWebView* view, const char* function, std::int64_t id,
               const std::string& payload_json) {
  // Arguments travel as values, never spliced into script text.
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "fn", "s", function);
  g_variant_dict_insert_value(&args, "id", g_variant_new_int64(id));
  g_variant_dict_insert(&args, "payload", "s", payload_json.c_str());
  webkit_web_view_call_async_javascript_function(
      view, "const b = window.__orvaneBridge; if (b) b[fn](id, payload);", -1,
      g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvane::shell::detail
