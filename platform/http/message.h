// One HTTP exchange: what is sent and what came back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/clock.h"

namespace orvane::http {

// Reply-body caps: a reply past its request's cap fails with ErrorCode::too_large.
inline constexpr std::size_t kActionReplyCap = 32 * 1024 * 1024;
inline constexpr std::size_t kAuthReplyCap = 64 * 1024;

enum class Method { get, post, delete_ };

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  Method method = Method::get;
  std::string url;  // https only
  // Sent as given; nothing is added but Host, Content-Length and "Accept: */*". A POST without
  // a Content-Type header is sent without one.
  std::vector<Header> headers{};
  std::string body{};  // POST only
  // Whole exchange, from queueing to the last body byte; the client's default when absent.
  std::optional<runtime::Duration> timeout{};
  std::size_t body_cap = kActionReplyCap;
  // Development and test builds only: connect to this port of the URL's host instead of the
  // URL's own (a stand-in backend listens on a port of its own where an address may name none).
  std::optional<std::uint16_t> connect_port{};
};

// Status and headers of a final (non-1xx) reply.
struct ResponseHead {
  int status = 0;
  std::vector<Header> headers;  // names lower-cased, values trimmed, in arrival order

  // The first header of that name (give it lower-cased), or nothing.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct Response : ResponseHead {
  std::string body;
};

}  // namespace orvane::http
