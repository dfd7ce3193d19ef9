// The gate between the workspace and the backend's action endpoint: only the actions the
// workspace is known to use pass, offer and contact actions wait for a supported system, and
// oversized payloads never leave the machine.
#pragma once

#include <array>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "desktop/shell/macos_gate.h"

namespace orvane::account {

inline constexpr std::size_t kWorkspacePayloadLimit = 3'000'000;  // bytes of compact JSON

extern const std::array<std::string_view, 65> kWorkspaceActions;
extern const std::array<std::string_view, 10> kOfferGatedActions;

// Checks the action name, the gate and the payload's size, in that order. The caller has
// decoded the arguments and checked the window before.
std::expected<void, std::string> check_workspace_action(std::string_view action,
                                                        const nlohmann::json& payload,
                                                        const shell::MacosGate& gate);

}  // namespace orvane::account
