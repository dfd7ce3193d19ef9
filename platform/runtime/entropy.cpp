/*
 * Fills the caller's buffer with kernel randomness, looping because getrandom may return fewer
 * bytes than asked.
 */
#include "platform/runtime/entropy.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace orvane::runtime {

std::expected<void, std::string> random_bytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  // An empty span skips the loop and succeeds without calling getrandom.
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("entropy source failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace orvane::runtime
