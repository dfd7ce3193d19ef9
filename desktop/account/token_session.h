// The session that a successful Google sign-in makes current, built from the token reply.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/account/session.h"
#include "platform/runtime/clock.h"

namespace orvane::account {

// The tokens are copied as they are (any string, even empty: applying the session judges them);
// a reply without a string "access_token" or "refresh_token" is kInvalidSessionText. expires_at is
// `now` in whole seconds since the epoch (0 before it) plus "expires_in" when that is a
// non-negative integer, without an upper bound but saturating at the largest value, else plus
// 3600.
std::expected<Session, std::string> session_from_token_reply(const nlohmann::json& reply,
                                                             runtime::WallTime now,
                                                             std::string project_url);

}  // namespace orvane::account
