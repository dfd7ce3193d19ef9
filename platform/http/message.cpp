/*
 * Scans a reply's headers in arrival order; the name must match exactly, including case.
 */
#include "platform/http/message.h"

namespace orvane::http {

std::optional<std::string_view> ResponseHead::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (header.name == name) return header.value;
  }
  return std::nullopt;
}

}  // namespace orvane::http
