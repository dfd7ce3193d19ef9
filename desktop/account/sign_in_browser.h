// Opening Google sign-in's authorisation address for the application: through the main-thread
// bridge, which opens it only while the flow is still the pending sign-in.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/asio.h"
#include "platform/runtime/one_shot.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// True once the browser was opened; false when it could not be or the flow is no longer
// pending; Closed when the main thread could not be reached or a text holds a NUL.
asio::awaitable<runtime::Received<bool>> open_sign_in_url_in_browser(
    std::shared_ptr<shell::AppState> state, std::string flow_id, std::string url);

}  // namespace orvane::account
