// The session at start-up: restored from the Keychain on the main thread during set-up, and
// the log line that says how that went.
#pragma once

#include <string_view>

namespace orvane::shell {
struct AppStateInit;
}

namespace orvane::account {

// Reads the Keychain item for init.backend_base into init.restored_session; a failed read
// leaves no session and sets init.keychain_read_failed, so the first refresh tries again.
void restore_session_at_start(shell::AppStateInit& init);

// The start-up log's second line for what restore_session_at_start found.
std::string_view startup_session_log_line(const shell::AppStateInit& init);

}  // namespace orvane::account
