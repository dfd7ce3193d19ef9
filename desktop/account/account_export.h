// Saving the account export document, which the workspace collected, to a file the person
// picks: only a document of the signed-in account, written byte for byte as received.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::account {

inline constexpr std::size_t kMaxAccountExportBytes = 25'000'000;
inline constexpr std::string_view kAccountExportFormat = "orvane-account-v1";
inline constexpr std::string_view kExportTooLarge = "Export exceeds the file size limit.";
inline constexpr std::string_view kAccountChanged = "Account changed. Restart the export.";
inline constexpr std::string_view kExportNotSaved = "Could not save the account export.";

// True when saved, false when the person cancelled the save panel, else the error text. Takes
// no lock of its own; the content is never logged.
asio::awaitable<std::expected<bool, std::string>> save_account_export(
    std::shared_ptr<shell::AppState> state, std::string content);

}  // namespace orvane::account
