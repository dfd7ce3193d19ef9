#pragma once
// What the application's own scheme answers for one request path.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::shell {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Called on the main thread with the request's path (no query, no fragment).
using AssetResolver = std::function<AssetResponse(std::string_view path)>;

}  // namespace orvane::shell
