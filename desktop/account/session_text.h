// The session's text: the compact JSON kept in the Keychain item, and the strict reading of it
// (also the form in which a session arrives from the workspace).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "desktop/account/session.h"
#include "platform/json/error.h"

namespace orvane::account {

// {"access_token":…,"refresh_token":…,"expires_at":…,"project_url":…} in that order, without
// white space. Fails only when a text is not valid UTF-8.
std::expected<std::string, std::string> write_session_text(const Session& session);

// An object with the four keys in any order (other keys are skipped), or an array of the four
// values in declared order; white space around the value is allowed. A missing or repeated key,
// a value of the wrong type, an `expires_at` that is not a whole number from 0 to 2^64 - 1
// written without fraction or exponent, an array of another length, or anything after the
// value makes the text unreadable.
json::Result<Session> read_session_text(std::string_view text);

}  // namespace orvane::account
