/*
 * Unsets WebKit's two inspector-server environment variables through GLib.
 */
#include "platform/shell/inspector_server.h"

#include <glib.h>

namespace orvane::shell::detail {

void clear_inspector_server_variables() {
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

}  // namespace orvane::shell::detail
