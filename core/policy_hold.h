// The policy-review flag holds delivery back while a policy review is pending.
#pragma once

#include "platform/runtime/short_lock.h"

namespace orvane::core {

inline void clear_policy_hold(runtime::ShortLock<bool>& policy_review) { *policy_review.lock() = false; }

}  // namespace orvane::core
