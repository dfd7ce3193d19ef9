// Why an exchange gave no response. Callers map these to their own texts; `detail` is for
// diagnostics only (curl's description, never a header or body).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvane::http {

enum class ErrorCode {
  bad_request,      // not an https URL, or a header that would break the request
  connect_failed,   // name resolution or TCP connection
  tls_failed,       // handshake or certificate verification
  timed_out,        // the request's total time-out passed
  too_large,        // the reply body went past the request's cap
  transfer_failed,  // the connection broke or the reply was not HTTP
  cancelled,        // the awaiting task was cancelled, or the client shut down
};

struct Error {
  ErrorCode code;
  std::string detail;
};

template <class T>
using Result = std::expected<T, Error>;

// "timed out", "TLS failed", ...
std::string_view describe(ErrorCode code);

}  // namespace orvane::http
