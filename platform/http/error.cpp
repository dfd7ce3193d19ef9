/*
 * Gives each ErrorCode a short fixed text for logs and diagnostics; describe() is a plain switch
 * with no state.
 */
#include "platform/http/error.h"

namespace orvane::http {

std::string_view describe(ErrorCode code) {
  switch (code) {
    case ErrorCode::bad_request:
      return "bad request";
    case ErrorCode::connect_failed:
      return "connection failed";
    case ErrorCode::tls_failed:
      return "TLS failed";
    case ErrorCode::timed_out:
      return "timed out";
    case ErrorCode::too_large:
      return "reply too large";
    case ErrorCode::transfer_failed:
      return "transfer failed";
    case ErrorCode::cancelled:
      return "cancelled";
  }
  // Reached only by a value cast into ErrorCode that matches none of its seven enumerators.
  return "unknown";
}

}  // namespace orvane::http
