/*
 * Lets a person sign in with Google and lets the sign-in be cancelled, with at most one flow
 * running at a time. google_sign_in first reserves the state's pending_google slot with a fresh
 * flow id and the sending half of a one-shot cancel. It then races the flow against the receiving
 * half. The flow checks the provider settings, binds the loopback listener, opens the
 * authorization address in the browser, waits for the callback code and exchanges it for tokens.
 * The tokens are applied only under account_lock and only while the slot still holds this flow.
 * google_cancel empties the slot under that same lock, so applying a session and cancelling never
 * interleave. FlowInSlot empties the slot however the sign-in ends.
 */
#include "desktop/account/google_sign_in.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <optional>
#include <utility>

#include "desktop/account/authorization_url.h"
#include "desktop/account/callback_listener.h"
#include "desktop/account/code_exchange.h"
#include "desktop/account/pkce.h"
#include "desktop/account/provider_settings.h"
#include "desktop/account/sign_in_texts.h"
#include "desktop/account/sign_in_window.h"
#include "desktop/account/token_session.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/main_dispatcher.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {
namespace {

using shell::AppState;
using shell::PendingGoogleSignIn;

using runtime::fail;

// True only for a filled slot whose flow id matches, so an empty slot or a newer flow's slot both
// count as not holding it.
bool holds_flow(const std::optional<PendingGoogleSignIn>& slot, const std::string& flow_id) {
  return slot.has_value() && slot->flow_id == flow_id;
}

// From a bound listener to the token reply; the listener belongs to the caller.
asio::awaitable<SignInAnswer> run_with_listener(std::shared_ptr<AppState> state,
                                                std::string flow_id, const GoogleSignInSeams& seams,
                                                CallbackListener& listener) {
  // The secrets carry the nonce and challenge for the address, the callback path for the listener
  // and the verifier for the exchange. Failing here stops the flow before any browser opens.
  auto secrets = make_flow_secrets();
  if (!secrets) co_return fail(secrets.error());
  auto address = authorization_url(state->backend_base, listener.loopback_address(), secrets->nonce,
                                   secrets->challenge);
  if (!address) co_return fail(address.error());
  // The address reaches the browser as NUL-terminated text.
  if (address->find('\0') != std::string::npos) co_return fail(kSignInFailed);

  // Two outcomes are told apart: a main thread that could not be reached gives kSignInFailed, and
  // a browser that was not opened, for example because the flow was no longer pending, gives
  // kBrowserNotOpened.
  auto opened = co_await seams.open_sign_in_url(state, std::move(flow_id), std::move(*address));
  if (!opened) co_return fail(kSignInFailed);
  if (!*opened) co_return fail(kBrowserNotOpened);

  // Only a code that arrives at this flow's callback path within the sign-in window comes back; a
  // timeout or bad request comes back as the failure text.
  auto code =
      co_await serve_within_sign_in_window(state->clock, listener, secrets->callback_path());
  if (!code) co_return fail(code.error());
  // The verifier sent here pairs with the challenge in the authorization address, so the exchange
  // works only with this flow's secrets.
  co_return read_code_exchange(co_await state->backend_client->fetch(code_exchange_request(
      state->backend_base, state->publishable_key, *code, secrets->verifier)));
}

// Empties the slot when it goes, if the slot still holds this flow; a newer flow stays. It goes
// however the sign-in ends (an answer, an exception, its task destroyed), so a sign-in that
// ended can never keep later ones refused as already running.
class FlowInSlot {
 public:
  FlowInSlot(AppState& state, std::string flow_id) : state_(state), flow_id_(std::move(flow_id)) {}
  FlowInSlot(const FlowInSlot&) = delete;
  FlowInSlot& operator=(const FlowInSlot&) = delete;

  ~FlowInSlot() {
    // The cancel sender is dropped after the lock is released.
    std::optional<PendingGoogleSignIn> finished;
    auto slot = state_.pending_google.lock();
    // A flow stored after google_cancel emptied this one's slot has another id, so it is left
    // alone.
    if (holds_flow(*slot, flow_id_)) finished = std::exchange(*slot, std::nullopt);
  }

 private:
  AppState& state_;
  std::string flow_id_;
};

// From the stored flow to the applied session (the steps between storing and emptying the slot).
asio::awaitable<SignInAnswer> sign_in_and_apply(std::shared_ptr<AppState> state,
                                                const std::string& flow_id,
                                                runtime::OneShotReceiver<bool>& cancelled,
                                                const GoogleSignInSeams& seams) {
  using namespace asio::experimental::awaitable_operators;
  // With ||, whichever side finishes first decides, and the other is cancelled. Index 1 means the
  // cancel receiver completed, so the flow is abandoned even if it was about to produce tokens.
  auto first = co_await (google_sign_in_flow(state, flow_id, seams) || cancelled.receive());
  if (first.index() == 1) co_return fail(kSignInCancelled);  // sent or dropped
  SignInAnswer tokens = std::get<0>(std::move(first));
  if (!tokens) co_return tokens;

  // The slot is checked again under account_lock. google_cancel empties it while holding the same
  // lock, so a cancel that lands after the tokens arrived still wins.
  runtime::AsyncMutex::Guard account = co_await state->account_lock.lock();
  if (!state->pending_google.with([&](auto& slot) { return holds_flow(slot, flow_id); })) {
    co_return fail(kSignInCancelled);
  }
  // The session's times come from the wall clock at this point, not from when the code was
  // exchanged.
  auto session = session_from_token_reply(*tokens, state->clock.wall_now(), state->backend_base);
  if (!session) co_return fail(session.error());
  if (auto applied = co_await seams.apply_session(state, std::move(*session)); !applied) {
    co_return fail(applied.error());
  }
  // Whether the window could be shown does not change the outcome.
  auto reveal = [app = state->app] { app->reveal_main_window(); };
  co_await runtime::on_main(state->app->main(), std::move(reveal));
  // Success is a JSON null answer.
  co_return nullptr;
}

}  // namespace

asio::awaitable<SignInAnswer> google_sign_in(std::shared_ptr<AppState> state,
                                             GoogleSignInSeams seams) {
  // Without a flow id no slot can be reserved, so the call fails before touching the state.
  auto flow_uuid = runtime::Uuid::random_v4();
  if (!flow_uuid) co_return fail(kSignInFailed);
  const std::string flow_id = flow_uuid->hyphenated();
  // The sender goes into the slot for google_cancel to use; the receiver stays here for the race.
  auto [cancel, cancelled] = runtime::one_shot<bool>();
  // The check and the store happen in one locked step, so of two calls arriving together only one
  // finds the slot empty.
  const bool stored = state->pending_google.with([&](auto& slot) {
    if (slot.has_value()) return false;
    slot = PendingGoogleSignIn{flow_id, std::move(cancel)};
    return true;
  });
  if (!stored) co_return fail(kSignInAlreadyRunning);

  // The guard is made only after the store succeeded, so a call refused as already running never
  // empties the running flow's slot. It lives until sign_in_and_apply has fully returned.
  const FlowInSlot in_slot(*state, flow_id);
  co_return co_await sign_in_and_apply(state, flow_id, cancelled, seams);
}

asio::awaitable<SignInAnswer> google_cancel(std::shared_ptr<AppState> state) {
  // Holding account_lock means a cancel waits for any session being applied, and an apply started
  // afterwards sees the emptied slot.
  runtime::AsyncMutex::Guard account = co_await state->account_lock.lock();
  std::optional<PendingGoogleSignIn> running =
      state->pending_google.with([](auto& slot) { return std::exchange(slot, std::nullopt); });
  // Sending wakes the receiver in sign_in_and_apply. With no running flow nothing is sent, and the
  // answer is null all the same.
  if (running) std::move(running->cancel).send(true);
  co_return nullptr;
}

asio::awaitable<SignInAnswer> google_sign_in_flow(std::shared_ptr<AppState> state,
                                                  std::string flow_id,
                                                  const GoogleSignInSeams& seams) {
  // The provider check comes first, so a disabled provider fails before a listener is bound or a
  // browser opened.
  auto enabled = read_provider_settings(co_await state->backend_client->fetch(
      provider_settings_request(state->backend_base, state->publishable_key)));
  if (!enabled) co_return fail(enabled.error());
  // The listener lives in this coroutine's frame, so it closes whether the flow returns or is
  // cancelled by the race.
  auto listener = CallbackListener::bind(co_await asio::this_coro::executor);
  if (!listener) co_return fail(listener.error());
  co_return co_await run_with_listener(std::move(state), std::move(flow_id), seams, *listener);
}

}  // namespace orvane::account
