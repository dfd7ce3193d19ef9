// The start-up task that resumes delivery left enabled: only once the backend confirms that the
// session restored from the Keychain still belongs to the saved account. It keeps trying
// through temporary failures, backing off 2, 4, 8, 16, 32 and then 60 s, and tries again at
// once when the recovery notifier fires. Any pause, enable or sign-out since start-up (a moved
// delivery generation) ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

inline constexpr std::string_view kSignInToSavedAccount =
    "Sign in to the saved account before resuming ads.";

// Reports through the diagnostic log and "engine" events; each failure text is shown once
// until another one comes. `captured_generation` is the delivery generation at start-up.
asio::awaitable<void> recover_saved_delivery(std::shared_ptr<shell::AppState> state,
                                             std::string saved_account_id,
                                             std::uint64_t captured_generation);

}  // namespace orvane::account
