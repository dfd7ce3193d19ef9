// The workspace's start-up figure: once its page has loaded, the time of the page's
// first-paint mark goes to the diagnostic log (bench/run reads it there).
#pragma once

#include <webkit2/webkit2.h>

namespace orvane::desktop {

// Logs the first-paint mark of the first page the view finishes loading; once per view.
void log_first_paint(WebKitWebView* view);

}  // namespace orvane::desktop
