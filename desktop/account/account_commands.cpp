/*
 * Registers the account commands with the shell's command table, pairing each name with an
 * argument decoder and a coroutine runner that works on the shared application state. Each runner
 * forwards to a flow defined in another account file and turns its outcome into a CommandResult:
 * an error text becomes std::unexpected, and success becomes JSON, which is null when the flow
 * returns nothing. session_set is the only runner in this file that takes state->account_lock
 * itself, because apply_session expects that lock to be held for its whole call.
 */
#include "desktop/account/account_commands.h"

#include <utility>

#include "desktop/account/account_export.h"
#include "desktop/account/apply_session.h"
#include "desktop/account/backend_action.h"
#include "desktop/account/device_reset.h"
#include "desktop/account/factors/factor_commands.h"
#include "desktop/account/google_sign_in.h"
#include "desktop/account/payment_link_opening.h"
#include "desktop/account/session_text.h"
#include "desktop/account/sign_in_browser.h"
#include "desktop/account/sign_out.h"
#include "desktop/account/workspace_action.h"
#include "desktop/shell/command_bridge.h"
#include "platform/json/write.h"

namespace orvane::account {
namespace {

using shell::CommandCall;
using shell::CommandResult;

// The api_call arguments: the action's name as text and its payload as a JSON value, both moved
// into run_api_call.
struct ActionArguments {
  std::string action;
  nlohmann::json payload;
};

// Reads "action" first and then "payload". The first argument that fails is reported with its own
// error, and the second is then never read.
std::expected<ActionArguments, std::string> decode_action(const CommandCall& call) {
  auto action = call.text_arg("action");
  if (!action) return std::unexpected(action.error());
  auto payload = call.value_arg("payload");
  if (!payload) return std::unexpected(payload.error());
  return ActionArguments{std::move(*action), std::move(*payload)};
}

// check_workspace_action runs before any backend request, with state->macos_gate as part of the
// check. When it refuses, its error is returned and call_backend_action is never called, so a
// refused action makes no network call.
asio::awaitable<CommandResult> run_api_call(std::shared_ptr<shell::AppState> state,
                                            ActionArguments args) {
  if (auto allowed = check_workspace_action(args.action, args.payload, state->macos_gate);
      !allowed) {
    co_return std::unexpected(std::move(allowed.error()));
  }
  co_return co_await call_backend_action(std::move(state), std::move(args.action),
                                         std::move(args.payload));
}

// The page's value read as the Keychain text is read: an object with the four keys or an
// array of the four values; anything else is an argument error.
std::expected<Session, std::string> decode_session(const CommandCall& call) {
  // Every failure below (a missing argument, a value that cannot be written back, or text the
  // session reader rejects) gives the same argument error, so the page cannot tell which step
  // refused.
  auto refused = [&] {
    return std::unexpected(shell::argument_error(call.name(), "session", "a session"));
  };
  auto value = call.value_arg("session");
  if (!value) return refused();
  // Turning the value back into compact text lets read_session_text decide which shapes are
  // accepted, instead of a second decoder for the JSON value.
  auto text = json::write(*value, json::Layout::compact);
  if (!text) return refused();
  auto session = read_session_text(*text);
  if (!session) return refused();
  return std::move(*session);
}

asio::awaitable<CommandResult> run_session_set(std::shared_ptr<shell::AppState> state,
                                               Session session) {
  // The guard lives until the coroutine returns, so apply_session runs entirely under account_lock
  // and two session_set calls cannot interleave.
  runtime::AsyncMutex::Guard account = co_await state->account_lock.lock();
  auto applied = co_await apply_session(state, std::move(session));
  if (!applied) co_return std::unexpected(std::move(applied.error()));
  co_return nlohmann::json(nullptr);
}

// Binds the sign-in flow's two seams to the real apply_session and the real browser opener.
GoogleSignInSeams application_seams() {
  return {.apply_session = apply_session, .open_sign_in_url = open_sign_in_url_in_browser};
}

asio::awaitable<CommandResult> run_google_sign_in(std::shared_ptr<shell::AppState> state,
                                                  shell::NoArguments) {
  co_return co_await google_sign_in(std::move(state), application_seams());
}

asio::awaitable<CommandResult> run_google_cancel(std::shared_ptr<shell::AppState> state,
                                                 shell::NoArguments) {
  co_return co_await google_cancel(std::move(state));
}

asio::awaitable<CommandResult> run_sign_out(std::shared_ptr<shell::AppState> state,
                                            shell::NoArguments) {
  // A failed sign-out returns its error. A successful one reports its revocation status in the
  // same serialised form that retry_sign_out uses.
  auto signed_out = co_await sign_out_flow(std::move(state));
  if (!signed_out) co_return std::unexpected(std::move(signed_out.error()));
  co_return serialize_revocation_status(*signed_out);
}

// Only the pending revocations: no pause, no account lock.
asio::awaitable<CommandResult> run_retry_sign_out(std::shared_ptr<shell::AppState> state,
                                                  shell::NoArguments) {
  // This path has no error result: the status that revoke_pending_sessions returns is always
  // serialised and sent back.
  const RevocationStatus status = co_await revoke_pending_sessions(std::move(state), std::nullopt);
  co_return serialize_revocation_status(status);
}

asio::awaitable<CommandResult> run_reset_device(std::shared_ptr<shell::AppState> state,
                                                std::string expected_device_id) {
  auto info = co_await reset_device(std::move(state), std::move(expected_device_id));
  if (!info) co_return std::unexpected(std::move(info.error()));
  co_return nlohmann::json(*info);
}

asio::awaitable<CommandResult> run_save_account_export(std::shared_ptr<shell::AppState> state,
                                                       std::string content) {
  auto saved = co_await save_account_export(std::move(state), std::move(content));
  if (!saved) co_return std::unexpected(std::move(saved.error()));
  // The JSON boolean from save_account_export: true when saved, false when the save panel was
  // cancelled.
  co_return nlohmann::json(*saved);
}

struct BrowserArguments {
  std::string url;
  bool confirmed = false;
};

// The struct gives confirmed a default of false, but this decoder always sets it from the call. A
// bool_arg failure is an error, not false.
std::expected<BrowserArguments, std::string> decode_browser(const CommandCall& call) {
  auto url = call.text_arg("url");
  if (!url) return std::unexpected(url.error());
  auto confirmed = call.bool_arg("confirmed");
  if (!confirmed) return std::unexpected(confirmed.error());
  return BrowserArguments{std::move(*url), *confirmed};
}

asio::awaitable<CommandResult> run_open_browser(std::shared_ptr<shell::AppState> state,
                                                BrowserArguments args) {
  auto opened = co_await open_payment_link(std::move(state), std::move(args.url), args.confirmed);
  if (!opened) co_return std::unexpected(std::move(opened.error()));
  co_return nlohmann::json(nullptr);
}

}  // namespace

// The factor commands come last in the short-circuiting chain, so any failure above also leaves
// them unregistered.
bool register_account_commands(shell::CommandTable& table) {
  return shell::add_task_command(table, "api_call", decode_action, run_api_call) &&
         shell::add_task_command(table, "session_set", decode_session, run_session_set) &&
         shell::add_task_command(table, "google_sign_in", shell::no_arguments,
                                 run_google_sign_in) &&
         shell::add_task_command(table, "google_cancel", shell::no_arguments, run_google_cancel) &&
         shell::add_task_command(table, "sign_out", shell::no_arguments, run_sign_out) &&
         shell::add_task_command(table, "retry_sign_out", shell::no_arguments,
                                 run_retry_sign_out) &&
         shell::add_task_command(table, "reset_device", shell::text_argument("expectedDeviceId"),
                                 run_reset_device) &&
         shell::add_task_command(table, "save_account_export", shell::text_argument("content"),
                                 run_save_account_export) &&
         shell::add_task_command(table, "open_browser", decode_browser, run_open_browser) &&
         register_factor_commands(table);
}

}  // namespace orvane::account
