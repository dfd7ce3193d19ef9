/*
 * Opens a prepared payment link in the browser. It first needs the person's confirmation, then the
 * account lock and the SessionCache guard, then a signed-in session whose start-up Keychain read
 * did not fail. Only then does it take the link out of the store for the cache's generation. The
 * link's href is converted to native text and handed to the main-thread bridge.
 */
#include "desktop/account/payment_link_opening.h"

#include <utility>

#include "core/payment_links.h"
#include "desktop/account/session_refresh.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/native/bridge/native_text.h"
#include "platform/runtime/failure.h"

// co_await stays out of conditions and initialisers of braced values here (g++ 12).
namespace orvane::account {
namespace {

using runtime::fail;

}  // namespace

asio::awaitable<std::expected<void, std::string>> open_payment_link(
    std::shared_ptr<shell::AppState> state, std::string url, bool confirmed) {
  // Refused before any lock is taken, so an unconfirmed call never waits on the account.
  if (!confirmed) co_return fail(kConfirmOpening);
  runtime::AsyncMutex::Guard account = co_await state->account_lock.lock();
  auto cache = co_await state->session_cache.lock();
  if (!cache->session || state->keychain_read_failed.load()) co_return fail(kSignInToContinue);

  // The store lock lasts only for this expression. Any error text from take_payment_link is passed
  // up unchanged.
  auto taken = core::take_payment_link(*state->payment_link_store.lock(), url, cache->generation,
                                       state->elapsed_ms());
  if (!taken) co_return std::unexpected(std::move(taken.error()));
  auto address = bridge::NativeText::from(taken->url.href());
  if (!address) co_return fail(shell::kGenericFailure);

  // The bridge answers in two layers: an outer failure means the call could not be made, and an
  // inner false means the browser did not open the page.
  auto opened = co_await bridge::open_url_on_main(state, std::move(*address));
  if (!opened) co_return fail(shell::kGenericFailure);
  if (!*opened) co_return fail(kPaymentPageNotOpened);
  co_return std::expected<void, std::string>{};
}

}  // namespace orvane::account
