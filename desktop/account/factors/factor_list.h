// The signed-in person's TOTP factors, as the user record of the authentication service lists
// them.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/account/session_refresh.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

inline constexpr std::size_t kMaxFactorNameBytes = 200;

struct FactorList {
  std::string user_id;  // hyphenated lower case
  // Factor records in the service's order: {"factor_type": "totp", "friendly_name": text or
  // null, "id", "status": "verified" or "unverified"} (keys in byte order).
  nlohmann::json factors = nlohmann::json::array();
};

// The list in a user record of the service. Elements that are not TOTP factors are skipped;
// a TOTP factor with an unreadable id, status or name fails the whole list with
// kAuthInvalidResponse, as does a record without a readable "id".
std::expected<FactorList, std::string> read_user_record(const nlohmann::json& user);

// GET /auth/v1/user with the token, read by read_user_record. Elements that are not TOTP factors
// are skipped; a TOTP factor with an unreadable id, status or name fails the whole list with
// kAuthInvalidResponse.
asio::awaitable<std::expected<FactorList, std::string>> fetch_factors(shell::AppState& state,
                                                                      std::string access_token);

// Whether an element of `factors` is an object whose "id" is the string `id`, byte for byte.
bool factor_in_list(const nlohmann::json& factors, std::string_view id);

// The common start of a command on one factor: `factor_id` read as a UUID (hyphenated, lower
// case, as paths and the list carry it), a session refreshed as needed, and the factor list that
// session sees. Fails with kInvalidFactorId or the failing step's text.
struct FactorCommandStart {
  std::string id;
  SessionStamp stamp;
  FactorList list;
};
asio::awaitable<std::expected<FactorCommandStart, std::string>> start_factor_command(
    std::shared_ptr<shell::AppState> state, std::string_view factor_id);

}  // namespace orvane::account
