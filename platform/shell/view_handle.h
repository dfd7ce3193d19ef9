#pragma once
// The shell's private record of one web view, shared weakly with command calls and channels.
// Touched on the main thread only.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>

namespace orvane::shell::detail {

struct ViewHandle {
  WebKitWebView* view = nullptr;  // null once the view is destroyed
  std::uint64_t document = 0;     // counts committed loads; a new page forgets the old one's
  std::map<std::int64_t, std::string> event_listeners;  // listener id -> event name
};

// Calls a function of the bridge script in the page with a JSON payload (main thread only).
void call_page(WebKitWebView* view, const char* function, std::int64_t id,
               const std::string& payload_json);

}  // namespace orvane::shell::detail
