#include "decoder-service/service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "decoder-service/decode.h"
#include "decoder-service/png_rules.h"
#include "decoder-service/watchdog.h"

#ifdef ORVANE_DECODER_TEST_HOOKS
#include "decoder-service/test_hooks.h"
#endif

namespace orvane::decoder_service {
namespace {

constexpr auto kGateWait = std::chrono::seconds(1);
constexpr auto kDecodeDeadline = std::chrono::seconds(4);

std::timed_mutex& decode_gate() {
  static std::timed_mutex gate;
  return gate;
}

void serve_connection(int fd) {
  SocketSource source(fd);
  for (;;) {
    auto request = read_request(source);
    if (!request) {
      if (request.error() == RequestError::oversized) write_reply(fd, std::nullopt);
      break;
    }
    const auto reply = answer_request(*request);
    if (!reply || !write_reply(fd, reply->thumbnail)) break;
  }
  ::close(fd);
}

// One connection descriptor from a control message; -1 at the end of the control stream.
int receive_connection(int control_fd) {
  for (;;) {
    std::uint8_t byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(control_fd, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header != nullptr && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
        header->cmsg_len == CMSG_LEN(sizeof(int))) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
      return fd;
    }
    // A message without a descriptor (or with too many, which the kernel dropped): ignore it.
  }
}

// The threads that serve connections take turns at receiving them. The one that receives a
// connection serves it itself, so no hand-off to another thread delays the decode, and first
// passes the turn on, starting a thread only when none is waiting for it. A steady run of
// decodes thus starts no threads, and several connections are still served at once.
class ConnectionThreads {
 public:
  explicit ConnectionThreads(int control_fd) : control_fd_(control_fd) {}

  // Serves until the control socket closes. The threads it started end there too, or with the
  // process when they are still serving.
  void run() {
    std::unique_lock guard(lock_);
    for (;;) {
      ++waiting_;
      turn_.wait(guard, [this] { return !receiving_; });
      --waiting_;
      receiving_ = true;
      guard.unlock();
      const int fd = receive_connection(control_fd_);
      guard.lock();
      receiving_ = false;
      if (fd < 0) {
        turn_.notify_one();  // the next in turn finds the end too
        return;
      }
      if (waiting_ > 0) {
        turn_.notify_one();
      } else {
        start_thread();
      }
      guard.unlock();
      serve_connection(fd);
      guard.lock();
    }
  }

 private:
  // Without a new thread the connections that arrive meanwhile wait in the control socket
  // until this one is served.
  void start_thread() {
    try {
      std::thread([this] { run(); }).detach();
    } catch (const std::system_error&) {
    }
  }

  const int control_fd_;
  std::mutex lock_;
  std::condition_variable turn_;
  bool receiving_ = false;
  int waiting_ = 0;
};

}  // namespace

std::optional<Reply> answer_request(const Request& request) {
  if (request.max_pixel_size != kMaxPixelSize) return Reply{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!ov_creative_validate_png(request.png.data(), request.png.size(), &width, &height)) {
    return Reply{};
  }
  std::unique_lock gate(decode_gate(), std::defer_lock);
  if (!gate.try_lock_for(kGateWait)) return Reply{};
  std::shared_ptr<OVDecodeWatchdog> watchdog;
  try {
    watchdog = arm_watchdog(std::chrono::steady_clock::now() + kDecodeDeadline);
  } catch (const std::system_error&) {
    return Reply{};  // no thread for the watchdog: never decode unguarded
  }
#ifdef ORVANE_DECODER_TEST_HOOKS
  test_hooks::during_decode();
#endif
  Reply reply{decode_thumbnail(request.png, width, height, kMaxPixelSize)};
#ifdef ORVANE_DECODER_TEST_HOOKS
  test_hooks::before_reply(reply.thumbnail);
#endif
  if (!watchdog->finish()) return std::nullopt;
  return reply;
}

void serve(int control_fd) {
  // Never destroyed: the threads it started may use it until the process ends.
  auto* const threads = new ConnectionThreads(control_fd);
  threads->run();
}

}  // namespace orvane::decoder_service
