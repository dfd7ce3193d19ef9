/*
 * Runs the keychain load once at start-up, records its outcome in the init struct, and picks a log
 * line from that record.
 */
#include "desktop/account/startup_session.h"

#include "desktop/account/session_store.h"
#include "desktop/shell/app_state.h"

namespace orvane::account {

void restore_session_at_start(shell::AppStateInit& init) {
  auto saved = load_saved_session(init.backend_base);
  // Any error counts as a failed read, including the case where no keyring service is running.
  init.keychain_read_failed = !saved.has_value();
  init.restored_session = saved ? std::move(*saved) : std::nullopt;
}

std::string_view startup_session_log_line(const shell::AppStateInit& init) {
  // A failed read is checked first, because restored_session is empty in that case too.
  if (init.keychain_read_failed) {
    return "Keychain is unavailable; preserving saved preferences for retry";
  }
  if (init.restored_session) return "session restored from Keychain";
  return "no saved Keychain session; sign in once to save this development app";
}

}  // namespace orvane::account
