#include "platform/http/keep_alive.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace orvane::http::detail {

namespace {

// curl's own limit for a connection's idle time.
constexpr long kCurlIdleLimitSeconds = 118;

std::string_view strip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_timeout_name(std::string_view name) {
  return std::ranges::equal(name, std::string_view("timeout"), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::optional<long> keep_alive_timeout(const ResponseHead& head) {
  auto value = head.header("keep-alive");
  if (!value) return std::nullopt;
  std::string_view rest = *value;
  while (!rest.empty()) {
    auto comma = rest.find(',');
    std::string_view parameter = strip_blanks(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    auto equals = parameter.find('=');
    if (equals == std::string_view::npos ||
        !is_timeout_name(strip_blanks(parameter.substr(0, equals)))) {
      continue;
    }
    std::string_view number = strip_blanks(parameter.substr(equals + 1));
    long seconds = 0;
    auto [end, failure] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (failure != std::errc() || end != number.data() + number.size() || seconds < 0) {
      return std::nullopt;
    }
    return seconds;
  }
  return std::nullopt;
}

std::optional<long> reusable_idle_seconds(long timeout_seconds) {
  // curl 7 reuses a connection whose whole seconds idle are at most the limit, later versions
  // one idle for at most the limit, and there a limit of 0 means none.
  long limit = timeout_seconds - kIdleMarginSeconds - 1;
  if (limit < 1) return std::nullopt;
  return std::min(limit, kCurlIdleLimitSeconds);
}

}  // namespace orvane::http::detail
