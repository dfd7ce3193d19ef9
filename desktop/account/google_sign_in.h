// Signing in with Google: the browser-based PKCE flow against the backend's authentication
// service with the loopback callback listener, and its cancellation. At most one runs at a
// time: the state's pending_google slot holds it. Both commands start after the caller check,
// each as a task of its own on the workers (runtime::spawn: a strand per task).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/account/session.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/one_shot.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

using SignInAnswer = std::expected<nlohmann::json, std::string>;

// What the sign-in takes from parts that live elsewhere.
struct GoogleSignInSeams {
  // Makes the new session current. Called holding the state's account_lock; its failure text
  // becomes the answer.
  std::function<asio::awaitable<std::expected<void, std::string>>(std::shared_ptr<shell::AppState>,
                                                                  Session)>
      apply_session;
  // Opens the address in the person's default browser only while `flow_id` is still the
  // pending sign-in, checked and opened on the main thread under the slot's lock (the
  // main-thread bridge's open_sign_in_url_on_main); true if it did, Closed when the main
  // thread could not be reached.
  std::function<asio::awaitable<runtime::Received<bool>>(std::shared_ptr<shell::AppState>,
                                                         std::string flow_id, std::string url)>
      open_sign_in_url;
};

// google_sign_in: JSON null once the new session is applied and the main window shown, or one
// failure text. Waits for the account lock only after the flow has produced tokens, so a cancel
// never waits for a person in the browser.
asio::awaitable<SignInAnswer> google_sign_in(std::shared_ptr<shell::AppState> state,
                                             GoogleSignInSeams seams);

// google_cancel: ends the running sign-in, if any, with "Google sign-in was cancelled."; JSON
// null either way.
asio::awaitable<SignInAnswer> google_cancel(std::shared_ptr<shell::AppState> state);

// The sign-in body: provider check, listener, browser, callback within the sign-in window, code
// exchange. Yields the token reply or a failure text; the listener closes when it ends. The
// browser opens through `seams.open_sign_in_url`.
asio::awaitable<SignInAnswer> google_sign_in_flow(std::shared_ptr<shell::AppState> state,
                                                  std::string flow_id,
                                                  const GoogleSignInSeams& seams);

}  // namespace orvane::account
