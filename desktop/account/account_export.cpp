/*
 * Saves an account export only after three checks: the size limit, a JSON parse, and a backend
 * account_access call whose user_id must equal the document's. Only then are the received bytes
 * handed to the main thread's save panel. The native result code is mapped to true for saved,
 * false for cancelled, and kExportNotSaved for any other code.
 */
#include "desktop/account/account_export.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "desktop/account/backend_action.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/native/codes.h"
#include "platform/json/parse.h"
#include "platform/runtime/failure.h"

// co_await stays out of conditions and initialisers of braced values here (g++ 12).
namespace orvane::account {
namespace {

using runtime::fail;

// A member that is missing counts as null.
nlohmann::json member_or_null(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto member = value.find(key);
  return member == value.end() ? nlohmann::json(nullptr) : *member;
}

bool belongs_to(const nlohmann::json& document, const nlohmann::json& access) {
  if (!document.is_object()) return false;
  auto format = document.find("format");
  if (format == document.end() || !format->is_string() ||
      format->get_ref<const std::string&>() != kAccountExportFormat) {
    return false;
  }
  // nlohmann::json equality also compares types, so a string id and a numeric id never match; for
  // example, "7" differs from 7.
  return member_or_null(document, "user_id") == member_or_null(access, "user_id");
}

}  // namespace

asio::awaitable<std::expected<bool, std::string>> save_account_export(
    std::shared_ptr<shell::AppState> state, std::string content) {
  // The size is checked before parsing, so an oversized text costs neither a parse nor a backend
  // call.
  if (content.size() > kMaxAccountExportBytes) co_return fail(kExportTooLarge);
  auto document = json::parse(content);
  if (!document) co_return fail(shell::kGenericFailure);

  auto access = co_await call_backend_action(state, "account_access", nlohmann::json::object());
  if (!access) co_return std::unexpected(std::move(access.error()));
  if (!belongs_to(*document, *access)) co_return fail(kAccountChanged);

  // The text exactly as the workspace wrote it, not a re-serialisation of the parsed value.
  std::vector<std::uint8_t> bytes(content.begin(), content.end());
  content = {};
  auto saved = co_await bridge::save_account_export_on_main(std::move(state), std::move(bytes));
  // A failure of the bridge itself is a generic failure. This is separate from the native codes
  // handled by the switch below.
  if (!saved) co_return fail(shell::kGenericFailure);
  switch (*saved) {
    case static_cast<std::int32_t>(native::ExportResult::saved):
      co_return true;
    case static_cast<std::int32_t>(native::ExportResult::cancelled):
      co_return false;
    default:
      co_return fail(kExportNotSaved);
  }
}

}  // namespace orvane::account
