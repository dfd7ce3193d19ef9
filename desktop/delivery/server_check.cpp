#include "desktop/delivery/server_check.h"

#include <algorithm>
#include <limits>

#include "desktop/delivery/engine_time.h"

namespace orvane::delivery {

std::uint64_t back_off_wait_ms(std::uint32_t count) {
  const std::uint64_t doubled = std::uint64_t{2000} << std::min<std::uint32_t>(count, 5);
  return std::min<std::uint64_t>(doubled, 60'000);
}

void ServerCheck::back_off(std::uint64_t now_ms) {
  next_ms_ = saturating_add(now_ms, back_off_wait_ms(count_));
  if (count_ < std::numeric_limits<std::uint32_t>::max()) ++count_;
}

void ServerCheck::restart_at(std::uint64_t next_ms) {
  next_ms_ = next_ms;
  count_ = 0;
}

}  // namespace orvane::delivery
