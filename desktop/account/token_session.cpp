/*
 * Turns a token reply into a Session. Both tokens must be strings, and their contents are copied
 * unchecked. The expiry is the wall time floored to whole seconds, plus "expires_in" when it is a
 * non-negative integer or 3600 otherwise, saturating at the largest uint64 rather than wrapping.
 * Unlike token_lifetime, no daily cap applies.
 */
#include "desktop/account/token_session.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "desktop/account/sign_in_texts.h"

namespace orvane::account {
namespace {

constexpr std::uint64_t kDefaultLifetime = 3600;

// Accepts both unsigned and signed integer storage when the value is at least 0; floats, strings,
// null and a missing member give nullopt, which becomes the default.
std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& reply,
                                                  std::string_view name) {
  const auto member = reply.find(name);
  if (member == reply.end()) return std::nullopt;
  if (member->is_number_unsigned()) return member->get<std::uint64_t>();
  if (member->is_number_integer() && member->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(member->get<std::int64_t>());
  }
  return std::nullopt;
}

std::uint64_t whole_seconds_since_epoch(runtime::WallTime now) {
  // floor rather than truncation: half a second before the epoch truncates to 0 but floors to -1,
  // which the next line then clamps to 0.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

std::expected<Session, std::string> session_from_token_reply(const nlohmann::json& reply,
                                                             runtime::WallTime now,
                                                             std::string project_url) {
  if (!reply.is_object()) return std::unexpected(std::string(kInvalidSessionText));
  const auto access = reply.find("access_token");
  const auto refresh = reply.find("refresh_token");
  if (access == reply.end() || !access->is_string() || refresh == reply.end() ||
      !refresh->is_string()) {
    return std::unexpected(std::string(kInvalidSessionText));
  }
  const std::uint64_t lifetime =
      non_negative_integer(reply, "expires_in").value_or(kDefaultLifetime);
  const std::uint64_t start = whole_seconds_since_epoch(now);
  // Comparing against the room left above start keeps start + lifetime from wrapping: with start =
  // kNow and lifetime = kMax, the result is kMax.
  const std::uint64_t expires_at = lifetime > std::numeric_limits<std::uint64_t>::max() - start
                                       ? std::numeric_limits<std::uint64_t>::max()
                                       : start + lifetime;
  return Session{access->get<std::string>(), refresh->get<std::string>(), expires_at,
                 std::move(project_url)};
}

}  // namespace orvane::account
