/*
 * Reads from one socket against a fixed deadline: read_exact takes whatever bytes are ready
 * without blocking and, when none are, calls wait, which polls for only the time still left.
 */
#include "desktop/native/decode_client/deadline_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>

namespace orvane::decode_client {

bool DeadlineSocket::wait(short events) {
  for (;;) {
    const auto left = deadline_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      // Recorded so that callers can tell a passed deadline from a stream that closed or failed,
      // since both of those also return false.
      timed_out_ = true;
      return false;
    }
    // Rounded up, so that a wait never ends just before the deadline and spins.
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd watched{fd_, events, 0};
    const int ready = ::poll(&watched, 1, millis > INT_MAX ? INT_MAX : static_cast<int>(millis));
    if (ready > 0) return true;
    // A poll that timed out or was interrupted loops back and recomputes what is left, so it ends
    // on the deadline branch above.
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool DeadlineSocket::wait_writable() { return wait(POLLOUT); }

bool DeadlineSocket::read_exact(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::recv(fd_, into.data() + done, into.size() - done, MSG_DONTWAIT);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return false;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait(POLLIN)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace orvane::decode_client
