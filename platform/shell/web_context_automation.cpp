// Development and test builds: WebDriver (WebKitWebDriver) starts the program with
// WEBKIT_INSPECTOR_SERVER set and the automation flag, connects to that server and asks for an
// automation session; the session then asks for a view to drive, and gets the application's own.
#include <glib-object.h>

#include <memory>
#include <utility>

#include "platform/shell/inspector_server.h"
#include "platform/shell/web_context.h"

namespace orvane::shell::detail {
namespace {

using SessionView = std::function<WebKitWebView*()>;

WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer data) {
  // Handed without a reference: the view stays its window's.
  return (*static_cast<SessionView*>(data))();
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), data);
}

}  // namespace

bool accept_automation(bool requested) {
  if (!requested) clear_inspector_server_variables();
  return requested;
}

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data, bool automation,
                                  std::function<WebKitWebView*()> session_view) {
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  if (!automation) return context;
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* view = new SessionView(std::move(session_view));
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(automation_started), view,
      [](gpointer owned, GClosure*) { delete static_cast<SessionView*>(owned); },
      G_CONNECT_DEFAULT);
  return context;
}

}  // namespace orvane::shell::detail
