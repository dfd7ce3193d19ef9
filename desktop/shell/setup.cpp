#include "desktop/shell/setup.h"

#include <chrono>
#include <optional>

#include "desktop/native/ov.h"
#include "desktop/shell/shell_app_handle.h"
#include "desktop/shell/window_policies.h"
#include "platform/runtime/uuid.h"

namespace orvane::desktop {
namespace {

using shell::AppState;

constexpr auto kBackendTimeout = std::chrono::seconds(15);

shell::MacosGate gate_from_native_layer() {
  std::int32_t major = -1;
  std::int32_t minor = -1;
  std::int32_t patch = -1;
  const bool read = ov_os_version(&major, &minor, &patch);
  return shell::decide_macos_gate(read, shell::OsVersion{major, minor, patch});
}

// Delivery resumes by itself only for the saved account, and only when the Keychain did not
// say that it holds no session.
bool delivery_to_be_restored(const shell::Saved& saved, bool session_restored,
                             bool keychain_read_failed) {
  return saved.preferences.enabled && saved.account_id &&
         (session_restored || keychain_read_failed);
}

}  // namespace

std::expected<std::shared_ptr<AppState>, std::string> build_started_state(
    std::shared_ptr<shell::AppHandle> app, const StartInputs& inputs) {
  // The data folder exists: the program created it before taking the instance lock in it.
  const std::filesystem::path& folder = inputs.data_folder;

  std::vector<std::string> log_lines = shell::load_log_lines(folder / "delivery.log");

  auto fresh_id = runtime::Uuid::random_v4();
  if (!fresh_id) return std::unexpected(fresh_id.error());
  shell::Saved saved = shell::repair_saved_record(
      shell::read_saved_record_file(folder / shell::kSavedRecordFileName), fresh_id->hyphenated());

  // Missing: restoring the session from the Keychain (load_saved_session); until it lands
  // nothing is restored and no read fails.
  std::optional<account::Session> restored_session;
  const bool keychain_read_failed = false;

  const bool restoring =
      delivery_to_be_restored(saved, restored_session.has_value(), keychain_read_failed);
  if (!restoring) saved.preferences.enabled = false;

  const shell::MacosGate gate = gate_from_native_layer();

  auto client = http::Client::create(
      *inputs.clock,
      {.timeout = kBackendTimeout, .extra_roots_pem = inputs.backend.extra_roots_pem});
  if (!client) return std::unexpected(client.error());

  // The state takes the start instant and the last display (carried over on the wall clock).
  shell::AppStateInit init;
  init.app = std::move(app);
  init.macos_gate = gate;
  init.backend_base = inputs.backend.base_url;
  init.publishable_key = inputs.backend.publishable_key;
  init.data_folder = folder;
  init.backend_client = std::shared_ptr<http::Client>(std::move(*client));
  init.clock = inputs.clock;
  init.executor = inputs.executor;
  init.restored_session = std::move(restored_session);
  init.keychain_read_failed = keychain_read_failed;
  init.log_lines = std::move(log_lines);
  init.saved = std::move(saved);
  auto state = std::make_shared<AppState>(std::move(init));

  if (auto written = shell::persist_preferences(state->saved, state->saved_path); !written) {
    return std::unexpected(written.error());
  }
  state->log.append(restoring ? "app started; restoring the account's saved enabled choice"
                              : "app started; ads are paused");
  // Missing: the second log line, on how the Keychain session was restored.
  return state;
}

std::expected<void, std::string> setup_app(shell::Application& app, const AppContext& context,
                                           const StartInputs& inputs) {
  auto window = app.open_window(context.windows.front(), main_window_policies());
  if (!window) return std::unexpected(window.error());

  ov_init(inputs.status_icon.data(), inputs.status_icon.size());

  auto state = build_started_state(std::make_shared<ShellAppHandle>(app), inputs);
  if (!state) return std::unexpected(state.error());

  // Missing: the status-menu controls set from the restoring decision (set_native_controls).
  // Missing: the log line and the "engine" event of an unsupported macOS.

  shell::fill_state_slot(*state);
  // Missing: registering the native signal callback (ov_set_signal).

  app.state().manage(*state);

  // Missing: the saved-session recovery task, when delivery is restored.
  // Missing: the delivery engine task.
  return {};
}

}  // namespace orvane::desktop
