/*
 * Replaces the saved device identity once the backend confirms the old registration is revoked.
 * reset_device takes the account lock, pauses delivery and hides the panel on the main thread.
 * Those awaits let other work run, so it then checks that the saved record still holds the
 * expected id before asking the backend's "device_status" action. reports_revoked accepts only a
 * reply naming that same id with a string "revoked_at". replace_device_id then compares the id
 * again and swaps in a fresh random one, all within one call to saved.with.
 */
#include "desktop/account/device_reset.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "desktop/account/backend_action.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/saved_record.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/uuid.h"

// co_await stays out of conditions and initialisers of braced values here (g++ 12).
namespace orvane::account {
namespace {

using ResetResult = std::expected<shell::AppInfo, std::string>;

using runtime::fail;

// Gives a pointer only when the reply is an object and the member is a string, so a missing key, a
// JSON null and a non-object reply all give nullptr.
const nlohmann::json* text_member(const nlohmann::json& reply, const char* key) {
  if (!reply.is_object()) return nullptr;
  auto member = reply.find(key);
  return member != reply.end() && member->is_string() ? &*member : nullptr;
}

// Only a reply that names this very registration and dates its revocation allows a new one;
// a null or missing "revoked_at" means it is still active.
bool reports_revoked(const nlohmann::json& reply, const std::string& device_id) {
  // The ids are compared byte for byte, so a reply carrying the same UUID in another text form
  // does not match.
  const nlohmann::json* id = text_member(reply, "id");
  return id && id->get_ref<const std::string&>() == device_id &&
         text_member(reply, "revoked_at") != nullptr;
}

bool still_saved(shell::AppState& state, const std::string& device_id) {
  return state.saved.with([&](const shell::Saved& saved) { return saved.device_id == device_id; });
}

// Writes the record with the new id first and changes memory only once the file holds it.
std::expected<void, std::string> replace_device_id(shell::AppState& state,
                                                   const std::string& expected_device_id) {
  auto fresh = runtime::Uuid::random_v4();
  // Failing to draw a random UUID leaves both the file and the in-memory record untouched.
  if (!fresh) return fail(shell::kGenericFailure);
  return state.saved.with([&](shell::Saved& saved) -> std::expected<void, std::string> {
    // The backend call was awaited after still_saved, so the id is compared again here, just
    // before the swap.
    if (saved.device_id != expected_device_id) return fail(kDeviceRegistrationChanged);
    shell::Saved copy = saved;
    copy.device_id = fresh->hyphenated();
    // On a failed write, memory keeps the old id and the write's own error text is passed up.
    if (auto written = shell::write_saved_record(state.saved_path, copy); !written) {
      return std::unexpected(std::move(written.error()));
    }
    saved = std::move(copy);
    return {};
  });
}

}  // namespace

asio::awaitable<ResetResult> reset_device(std::shared_ptr<shell::AppState> state,
                                          std::string expected_device_id) {
  // An id that does not parse is rejected before the lock is taken, so nothing gets paused or
  // hidden.
  if (!runtime::Uuid::parse(expected_device_id)) co_return fail(shell::kGenericFailure);
  runtime::AsyncMutex::Guard account = co_await state->account_lock.lock();

  // Every early return from here on leaves delivery paused and the panel hidden.
  if (auto paused = shell::pause_delivery(state); !paused) {
    co_return std::unexpected(std::move(paused.error()));
  }
  auto hidden = co_await bridge::hide_panel_on_main_thread(state);
  if (!hidden) co_return fail(shell::kGenericFailure);
  if (!still_saved(*state, expected_device_id)) co_return fail(kDeviceRegistrationChanged);

  nlohmann::json payload = {{"id", expected_device_id}};
  auto reply = co_await call_backend_action(state, "device_status", std::move(payload));
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  // For example, {"id": same id, "revoked_at": null} counts as still active and gives
  // kRegistrationStillActive.
  if (!reports_revoked(*reply, expected_device_id)) co_return fail(kRegistrationStillActive);

  if (auto replaced = replace_device_id(*state, expected_device_id); !replaced) {
    co_return std::unexpected(std::move(replaced.error()));
  }
  co_return shell::app_info_snapshot(*state);
}

}  // namespace orvane::account
