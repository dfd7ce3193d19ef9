#include "desktop/app/setup.h"

#include <chrono>
#include <optional>

#include "desktop/account/delivery_hooks.h"
#include "desktop/account/saved_delivery_recovery.h"
#include "desktop/account/startup_session.h"
#include "desktop/app/first_paint.h"
#include "desktop/app/page_mark.h"
#include "desktop/app/shell_app_handle.h"
#include "desktop/app/start_confirmation.h"
#include "desktop/delivery/application_ports.h"
#include "desktop/delivery/delivery_engine.h"
#include "desktop/delivery/native_signals.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/native/log_sink.h"
#include "desktop/native/ov.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/window_policies.h"
#include "platform/runtime/spawn.h"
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
  const std::filesystem::path record_path = folder / shell::kSavedRecordFileName;
  shell::FoundRecord found = shell::find_saved_record(record_path);
  // A record that cannot be used is kept aside before the fresh one takes its place.
  const bool set_aside = found.unusable && shell::set_aside_unusable_record(record_path);
  shell::Saved saved = shell::repair_saved_record(std::move(found.record), fresh_id->hyphenated());

  shell::AppStateInit init;
  const shell::EndpointChoice& endpoints = inputs.endpoints;
  init.backend_base = endpoints.backend.base_url;
  init.publishable_key = endpoints.backend.publishable_key;
  init.endpoint_environment = endpoints.environment;
  init.developer_build = endpoints.developer_build;
  init.production_configured = endpoints.production_configured;
  account::restore_session_at_start(init);
  const std::string_view session_line = account::startup_session_log_line(init);

  const bool restoring =
      delivery_to_be_restored(saved, init.restored_session.has_value(), init.keychain_read_failed);
  if (!restoring) saved.preferences.enabled = false;

  const shell::MacosGate gate = gate_from_native_layer();

  auto client = http::Client::create(
      *inputs.clock,
      {.timeout = kBackendTimeout, .extra_roots_pem = endpoints.backend.extra_roots_pem});
  if (!client) return std::unexpected(client.error());

  // The state takes the start instant and the last display (carried over on the wall clock).
  init.app = std::move(app);
  init.macos_gate = gate;
  init.data_folder = folder;
  init.backend_client = std::shared_ptr<http::Client>(std::move(*client));
  init.clock = inputs.clock;
  init.executor = inputs.executor;
  init.log_lines = std::move(log_lines);
  init.saved = std::move(saved);
  auto state = std::make_shared<AppState>(std::move(init));
  // The native layer's lines (a failed Keychain save or deletion) join the diagnostic log,
  // which escapes and cuts them like every message. The sink does not keep the state alive.
  native::set_log_sink([weak = std::weak_ptr<AppState>(state)](std::string_view line) {
    if (auto alive = weak.lock()) alive->log.append(line);
  });

  if (auto written = shell::persist_preferences(state->saved, state->saved_path); !written) {
    return std::unexpected(written.error());
  }
  state->log.append(restoring ? "app started; restoring the account's saved enabled choice"
                              : "app started; ads are paused");
  state->log.append(session_line);
  if (found.unusable) {
    state->log.append(set_aside
                          ? "saved record unusable; kept as " +
                                std::string(shell::kUnusableRecordFileName) + " and started afresh"
                          : "saved record unusable and could not be kept aside; started afresh");
  }
  return state;
}

void start_with_state(const std::shared_ptr<AppState>& state, shell::StateRegistry& registry,
                      const asio::any_io_executor& engine_executor,
                      std::function<void()> after_first_pass) {
  // A rejected session pauses delivery and takes the placement off the screen.
  account::install_delivery_hooks({
      .pause_delivery = shell::pause_delivery,
      .hide_on_main = [](std::shared_ptr<AppState> shared) -> asio::awaitable<void> {
        (void)co_await bridge::hide_on_main(std::move(shared));
      },
  });

  // After set-up the saved choice is the restoring decision.
  shell::set_native_controls(state, state->saved.lock()->preferences.enabled);
  if (state->macos_gate.status != shell::GateStatus::supported) {
    state->log.append("advertiser content held: macOS outside the reviewed security baseline");
    // The page loads after set-up, and each load starts without listeners: every page of
    // window "main" hears the gate as soon as it listens.
    shell::emit_lasting_engine_event(*state, shell::macos_version_gate(state->macos_gate), nullptr);
  }

  shell::fill_state_slot(state);
  ov_set_signal(delivery::native_signal_callback);

  registry.manage(state);

  // Delivery starts paused; when it is to be restored, the recovery task enables it once the
  // backend confirms the saved account.
  const std::optional<std::string> restoring_for =
      state->saved.with([](const shell::Saved& saved) -> std::optional<std::string> {
        if (!saved.preferences.enabled) return std::nullopt;
        return saved.account_id;
      });
  if (restoring_for) {
    runtime::spawn(state->executor, account::recover_saved_delivery(
                                        state, *restoring_for, state->delivery_generation.read()));
  }
  runtime::spawn(engine_executor,
                 delivery::delivery_engine(state, delivery::application_ports(state),
                                           std::move(after_first_pass)));
}

std::expected<std::shared_ptr<AppState>, std::string> setup_app(shell::Application& app,
                                                                const AppContext& context,
                                                                const StartInputs& inputs) {
  auto window = app.open_window(context.windows.front(), main_window_policies());
  if (!window) return std::unexpected(window.error());
  log_first_paint((*window)->web_view());

  ov_init(inputs.status_icon.data(), inputs.status_icon.size());

  auto state = build_started_state(std::make_shared<ShellAppHandle>(app), inputs);
  if (!state) return std::unexpected(state.error());
  // The confirmation's file work goes to the workers, off the main and the engine's thread.
  auto confirmation = std::make_shared<StartConfirmation>(
      [weak = std::weak_ptr<AppState>(*state), confirm = inputs.confirm_start] {
        auto alive = weak.lock();
        if (alive && confirm) asio::post(alive->executor, [alive, confirm] { confirm(alive); });
      });
  // The page finishes loading on a later turn of the main loop: watching from here misses
  // nothing.
  when_page_marks((*window)->web_view(), kWorkspaceStartedMark,
                  [confirmation](double) { confirmation->page_started(); });
  start_with_state(*state, app.state(), inputs.engine_executor,
                   [confirmation] { confirmation->engine_passed(); });
  return state;
}

}  // namespace orvane::desktop
