// Where a command's "The operation could not be completed." came from, as one line on standard
// error: the step that gave it and, for an exchange, the transport's code or the reply's status
// and length. Never a body, a header or a token; the delivery log keeps to its own messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/error.h"
#include "platform/http/message.h"

namespace orvane::shell {

// "orvane: <command>: could not be completed at <step>: <why>"
void trace_generic_failure(std::string_view command, std::string_view step, std::string_view why);

// "transfer failed (curl's words)", or "status 200, 17 bytes, not JSON" for a reply that came.
std::string exchange_outcome(const http::Result<http::Response>& reply);

}  // namespace orvane::shell
