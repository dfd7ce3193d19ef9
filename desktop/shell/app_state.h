// The one state object of the running application. Fixed parts are decided at set-up; each
// mutable part sits behind its own lock or in an atomic word.
//
// Lock order, outermost first: the update try-lock, account_lock, session_cache, then the
// short locks. A short lock is never held across a co_await or while waiting for an
// asynchronous lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/payment_links.h"
#include "desktop/account/revocation_queue.h"
#include "desktop/account/session.h"
#include "desktop/shell/app_handle.h"
#include "desktop/shell/delivery_generation.h"
#include "desktop/shell/diagnostic_log.h"
#include "desktop/shell/endpoint_choice.h"
#include "desktop/shell/macos_gate.h"
#include "desktop/shell/saved_record.h"
#include "platform/http/client.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/async_mutex.h"
#include "platform/runtime/blocking_pool.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/notifier.h"
#include "platform/runtime/one_shot.h"
#include "platform/runtime/short_lock.h"
#include "platform/updater/manifest.h"

namespace orvane::shell {

inline constexpr std::string_view kGenericFailure = "The operation could not be completed.";

struct PendingGoogleSignIn {
  std::string flow_id;                  // UUID version 4 text
  runtime::OneShotSender<bool> cancel;  // cancels the running flow
};

struct LastShown {
  bool present = false;
  std::uint64_t taken_at_ms = 0;  // ms since `started` at which it was taken
  std::uint64_t carried_ms = 0;   // ms already elapsed at that moment
};

// The offer of the last successful update check, and when it was accepted (uptime clock).
struct PendingUpdate {
  updater::Offer offer;
  runtime::Instant checked_at;
};

// The two update commands' state: one operation at a time, the lock only ever tried.
struct Updates {
  runtime::AsyncMutex lock;
  runtime::ShortLock<std::optional<PendingUpdate>> pending;
};

// What set-up decides before the state exists.
struct AppStateInit {
  std::shared_ptr<AppHandle> app;
  MacosGate macos_gate;
  std::string backend_base;
  std::string publishable_key;
  std::string endpoint_environment{kProductionEnvironment};
  bool developer_build = false;
  bool production_configured = false;
  std::filesystem::path data_folder;
  std::shared_ptr<http::Client> backend_client;
  runtime::Clock* clock = nullptr;
  asio::any_io_executor executor;  // the workers' executor, where tasks are spawned
  std::optional<account::Session> restored_session;
  bool keychain_read_failed = false;
  std::vector<std::string> log_lines;
  Saved saved;
};

struct AppState {
  explicit AppState(AppStateInit init);

  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Fixed.
  const std::shared_ptr<AppHandle> app;
  const MacosGate macos_gate;
  const std::string backend_base;
  const std::string publishable_key;
  const std::string endpoint_environment;  // "production", or in a developer build "development"
  const bool developer_build;
  const bool production_configured;
  const std::filesystem::path data_folder;
  const std::filesystem::path log_path;
  const std::filesystem::path saved_path;
  runtime::Clock& clock;
  const runtime::Instant started;
  const std::shared_ptr<http::Client> backend_client;
  const asio::any_io_executor executor;

  // Mutable.
  runtime::AsyncGuarded<account::SessionCache> session_cache;
  runtime::ShortLock<core::PaymentLinkStore> payment_link_store;
  runtime::AsyncMutex account_lock;
  runtime::ShortLock<std::optional<PendingGoogleSignIn>> pending_google;
  DeliveryGeneration delivery_generation;
  runtime::Notifier engine_notifier;
  runtime::Notifier recovery_notifier;
  runtime::ShortLock<LastShown> last_shown;
  std::atomic<std::uint64_t> test_epoch{0};
  runtime::ShortLock<bool> policy_review{false};
  runtime::ShortLock<std::optional<nlohmann::json>> pending_offer;
  DiagnosticLog log;
  runtime::ShortLock<Saved> saved;
  std::atomic<bool> keychain_read_failed;
  std::atomic<bool> test_delivery_running{false};
  Updates updates;
  // The blocking pool: creative-image jobs, which wait on the decoder process. One thread,
  // as the decode client serves one image at a time anyway.
  runtime::BlockingPool blocking_pool{1};
  // Revocations of signed-out sessions still to be confirmed; the background revocation task
  // holds its own reference.
  const std::shared_ptr<account::RevocationQueue> revocation_queue =
      std::make_shared<account::RevocationQueue>();

  // Milliseconds since `started` on the uptime clock.
  std::uint64_t elapsed_ms() const;
};

// The last display as the state starts with it: present when one was recorded, with the
// wall-clock milliseconds since then carried over (0 when negative or unknown).
LastShown initial_last_shown(std::uint64_t last_ad_shown_at_ms, runtime::WallTime now);

// The process-wide weak slot for the native signal callback: filled once at set-up.
bool fill_state_slot(const std::shared_ptr<AppState>& state);
std::shared_ptr<AppState> state_from_slot();

}  // namespace orvane::shell
