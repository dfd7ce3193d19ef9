// Every application action of the backend goes through this one authorised request.
#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// The reply value, or an error text. Holds no lock while the request is in flight.
asio::awaitable<std::expected<nlohmann::json, std::string>> call_backend_action(
    std::shared_ptr<shell::AppState> state, std::string action, nlohmann::json payload);

}  // namespace orvane::account
