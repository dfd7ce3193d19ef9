// The signed-in session: the record kept in memory and, as compact JSON, in the Keychain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::account {

struct Session {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_at = 0;  // whole seconds since the Unix epoch
  std::string project_url;       // the backend base URL the session belongs to

  friend bool operator==(const Session&, const Session&) = default;
};

// Held under the state's session lock, which also serialises token refreshes.
struct SessionCache {
  std::optional<Session> session;
  std::uint64_t generation = 0;  // identifies one signed-in session across requests
  bool pending_save = false;     // memory is newer than the Keychain item
};

}  // namespace orvane::account
