/*
 * Logs the workspace first-paint mark's time, rounded to whole milliseconds, once the first page
 * the view loads sets it.
 */
#include "desktop/app/first_paint.h"

#include <cmath>
#include <string>

#include "desktop/app/page_mark.h"
#include "desktop/native/log_sink.h"

namespace orvane::desktop {

void log_first_paint(WebKitWebView* view) {
  when_page_marks(view, kWorkspaceFirstPaintMark, [](double ms) {
    // lround turns 1234.5 ms into 1235.
    native::log_line("workspace first paint " + std::to_string(std::lround(ms)) +
                     " ms after its page began loading");
  });
}

}  // namespace orvane::desktop
