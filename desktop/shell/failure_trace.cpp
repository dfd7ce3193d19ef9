/*
 * Formats where a command's generic failure came from as one sanitised line on standard error;
 * exchange_outcome supplies the "why" text for a backend exchange.
 */
#include "desktop/shell/failure_trace.h"

#include <cstdio>

#include "desktop/shell/diagnostic_log.h"

namespace orvane::shell {

void trace_generic_failure(std::string_view command, std::string_view step, std::string_view why) {
  std::string line = "orvane: ";
  line.append(command).append(": could not be completed at ").append(step).append(": ");
  line.append(why);
  // The whole line passes through the log sanitiser, so control characters in a transport's detail
  // are escaped and cannot split the line.
  const std::string printable = sanitise_log_message(line);
  std::fprintf(stderr, "%s\n", printable.c_str());
}

std::string exchange_outcome(const http::Result<http::Response>& reply) {
  if (!reply) {
    return std::string(http::describe(reply.error().code)) + " (" + reply.error().detail + ")";
  }
  return "status " + std::to_string(reply->status) + ", " + std::to_string(reply->body.size()) +
         " bytes, not JSON";
}

}  // namespace orvane::shell
