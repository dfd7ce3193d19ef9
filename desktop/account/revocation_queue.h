// The tokens of signed-out sessions that the backend has not yet confirmed as revoked, kept in
// memory only, so that a sign-out made offline is still revoked later. Shared by the state and
// the background revocation task.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <string>

#include "platform/runtime/async_mutex.h"
#include "platform/runtime/short_lock.h"

namespace orvane::account {

// A signed-out session's two tokens; a refresh during its revocation replaces both.
struct PendingRevocation {
  std::string access_token;
  std::string refresh_token;

  friend bool operator==(const PendingRevocation&, const PendingRevocation&) = default;
};

inline constexpr std::size_t kMaxPendingRevocations = 3;

struct RevocationList {
  std::deque<PendingRevocation> pending;  // oldest first, at most kMaxPendingRevocations
  bool dropped = false;  // one had to be discarded for lack of room; stays set until restart
};

struct RevocationQueue {
  // Held for a few statements only, never across a request or with another lock.
  runtime::ShortLock<RevocationList> list;
  // One revocation pass at a time: the commands only try it, the background task waits.
  runtime::AsyncMutex pass_permit;
  // A background pass has been started and has not finished.
  std::atomic<bool> retry_scheduled{false};
};

}  // namespace orvane::account
