/*
 * Bounds one listener serve by the fixed sign-in window, turning a timeout into the timed-out
 * text.
 */
#include "desktop/account/sign_in_window.h"

#include <utility>

#include "desktop/account/sign_in_texts.h"

namespace orvane::account {

asio::awaitable<std::expected<std::string, std::string>> serve_within_sign_in_window(
    runtime::Clock& clock, CallbackListener& listener, std::string callback_path) {
  auto outcome = co_await runtime::with_timeout(clock, kSignInWindow,
                                                listener.serve(clock, std::move(callback_path)));
  // An empty outcome means the window ran out. An error from the listener is not a timeout and
  // passes through unchanged.
  if (!outcome) co_return std::unexpected(std::string(kSignInTimedOut));
  co_return std::move(*outcome);
}

}  // namespace orvane::account
