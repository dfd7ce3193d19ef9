// How long a server keeps an idle connection, as its reply says ("Keep-Alive: timeout=5"), and
// which connections that leaves for reuse. A request sent on a connection the server closes in
// that moment is lost unread, and the client cannot tell that from one the server handled, so
// a POST cannot simply go again: such connections are not reused at all.
#pragma once

#include <optional>

#include "platform/http/message.h"

namespace orvane::http::detail {

// The reply's idle time-out in seconds, or nothing when it states none (or not as a number).
std::optional<long> keep_alive_timeout(const ResponseHead& head);

// A connection to that server is reused only while it has been idle for less than its time-out
// less this margin, which covers a busy machine on either side.
inline constexpr long kIdleMarginSeconds = 2;

// For curl's CURLOPT_MAXAGE_CONN: the idle seconds up to which a connection to a server with
// that time-out is still reused, or nothing when none may be.
std::optional<long> reusable_idle_seconds(long timeout_seconds);

}  // namespace orvane::http::detail
