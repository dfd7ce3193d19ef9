#pragma once
// The application's one web context, and whether it may be driven from outside. Development
// and test builds carry WebDriver automation (web_context_automation.cpp); shipping builds
// compile web_context_sealed.cpp instead, which carries none of it. The build setting
// ORVANE_AUTOMATION picks one.

#include <webkit2/webkit2.h>

#include <functional>

namespace orvane::shell::detail {

// Before anything of GTK or WebKit runs (WebKit reads its environment early). True only in a
// build that carries automation, when it is asked for; otherwise no inspector server can start
// in this process or its children: the variables that would start one are cleared.
bool accept_automation(bool requested);

// Main thread, before any view exists. With `automation` (accepted above), the context takes a
// WebDriver session and answers the session's request for a view with the one `session_view`
// returns.
WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data, bool automation,
                                  std::function<WebKitWebView*()> session_view);

}  // namespace orvane::shell::detail
