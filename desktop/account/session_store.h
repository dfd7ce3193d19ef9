// The session in the Keychain item and in the SessionCache, and the rules that keep the two in
// step. The Keychain is reached through the native layer's ov_keychain_ functions, called on
// the calling thread (they touch no native state): the main thread at start-up, a worker
// otherwise. The cache functions run with the SessionCache lock held by the caller.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/account/session.h"

namespace orvane::account {

inline constexpr std::string_view kKeychainUnreadable =
    "Could not read your saved Keychain sign-in. Please sign in again.";
inline constexpr std::string_view kKeychainLocked =
    "Keychain is temporarily unavailable. Unlock your Mac to restore your saved sign-in.";
inline constexpr std::string_view kKeychainSaveFailed = "Could not save the session in Keychain.";

// The saved session, none (no item, or a session of another backend), or an error text.
std::expected<std::optional<Session>, std::string> load_saved_session(
    std::string_view backend_base);

// Writes the whole item; on failure the item keeps what it held.
std::expected<void, std::string> save_session_to_keychain(const Session& session);

// The new session becomes current and must be saved before any token is handed out; the
// generation stays.
void replace_cached_session(SessionCache& cache, Session session);

// Writes a session newer than the item; on failure it stays pending.
std::expected<void, std::string> flush_pending_session_save(SessionCache& cache);

}  // namespace orvane::account
