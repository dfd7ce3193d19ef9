/*
 * Converts the flow id and the address to native texts and hands them to the main-thread bridge,
 * which decides whether to open the browser.
 */
#include "desktop/account/sign_in_browser.h"

#include <utility>

#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/native/bridge/native_text.h"

namespace orvane::account {

asio::awaitable<runtime::Received<bool>> open_sign_in_url_in_browser(
    std::shared_ptr<shell::AppState> state, std::string flow_id, std::string url) {
  auto flow = bridge::NativeText::from(std::move(flow_id));
  auto address = bridge::NativeText::from(std::move(url));
  // A text that cannot be converted is reported as Closed, so the caller sees it the same way as
  // an unreachable main thread.
  if (!flow || !address) co_return std::unexpected(runtime::Closed{});
  co_return co_await bridge::open_sign_in_url_on_main(std::move(state), std::move(*flow),
                                                      std::move(*address));
}

}  // namespace orvane::account
