// What the callback listener answers the browser: a tiny self-contained page that tells the
// person to go back to the application. No script, style or link; nothing cached or referred.
#pragma once

#include <string>

#include "desktop/account/callback_request.h"

namespace orvane::account {

// The whole HTTP/1.1 response for an outcome: 200 for received and refused, 404 otherwise.
std::string callback_response(const CallbackOutcome& outcome);

}  // namespace orvane::account
