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

// The Keychain of this platform is the desktop's keyring, and its texts name it so.
inline constexpr std::string_view kKeychainUnreadable =
    "Could not read your saved sign-in from the keyring. Please sign in again.";
inline constexpr std::string_view kKeychainLocked =
    "Your keyring is locked. Unlock it to restore your saved sign-in.";
inline constexpr std::string_view kKeychainSaveFailed =
    "Could not save the session in the keyring.";
inline constexpr std::string_view kNoKeyringService =
    "No keyring service is running, so orvane cannot keep your sign-in. Start your desktop's "
    "keyring (for example GNOME Keyring) and try again.";

// The saved session, none (no item, or a session of another backend), or an error text; no
// keyring service on the bus is such an error, since one may start later and hold the item.
std::expected<std::optional<Session>, std::string> load_saved_session(
    std::string_view backend_base);

// Writes the whole item; on failure the item keeps what it held. Without a keyring service the
// session cannot be kept, and the text says how to start one.
std::expected<void, std::string> save_session_to_keychain(const Session& session);

// The new session becomes current and must be saved before any token is handed out; the
// generation stays.
void replace_cached_session(SessionCache& cache, Session session);

// Writes a session newer than the item; on failure it stays pending.
std::expected<void, std::string> flush_pending_session_save(SessionCache& cache);

}  // namespace orvane::account
