// Marks the workspace page sets on its way up, read from the native side: a performance mark
// of the first page a view finishes loading.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace orvane::desktop {

// The page's script has run and rendered the workspace once; set without waiting for a frame,
// so it comes also while the window is hidden.
inline constexpr const char* kWorkspaceStartedMark = "workspace-started";
// The first frame showing the workspace is on the screen.
inline constexpr const char* kWorkspaceFirstPaintMark = "workspace-first-paint";

// Once the first page the view finishes loading has set `mark` (at once when it already has),
// calls `reached` with the mark's time in milliseconds since the page began loading, on the
// main thread. A page that never sets it never calls. Main thread.
void when_page_marks(WebKitWebView* view, std::string mark, std::function<void(double)> reached);

}  // namespace orvane::desktop
