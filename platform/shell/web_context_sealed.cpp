// Shipping builds: no automation, and no inspector server whatever the environment says.
#include "platform/shell/inspector_server.h"
#include "platform/shell/web_context.h"

namespace orvane::shell::detail {

bool accept_automation(bool) {
  clear_inspector_server_variables();
  return false;
}

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data, bool,
                                  std::function<WebKitWebView*()>) {
  return webkit_web_context_new_with_website_data_manager(data);
}

}  // namespace orvane::shell::detail
