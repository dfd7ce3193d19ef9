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
  struct Listener {
    std::string event;
    std::int64_t callback = 0;  // the page's callback id
  };
  std::map<std::int64_t, Listener> event_listeners;  // by listener id, in registration order
};

// Runs the page's window.__orvane.callback(id, message) (main thread only).
void call_page(WebKitWebView* view, std::int64_t callback, const std::string& message_json);

}  // namespace orvane::shell::detail
