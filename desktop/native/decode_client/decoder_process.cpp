#include "desktop/native/decode_client/decoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "decoder-service/wire.h"
#include "desktop/native/decode_client/decoder_child.h"

extern char** environ;

namespace orvane::decode_client {
namespace {

// A close-on-exec copy numbered above the descriptors the child lays out, so that none of its
// dup2 calls can overwrite it.
UniqueFd above_layout(UniqueFd fd) {
  return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, kFirstClosedFd));
}

// The decoder's environment: only the sanitizer runtimes' options and the test build's hook.
// Nothing else passes (no LD_PRELOAD or LD_LIBRARY_PATH), so no code but the verified
// executable's own is loaded into it.
std::vector<char*> decoder_environment() {
  static constexpr std::string_view kPassed[] = {
      "ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS=", "ORVANE_DECODER_TEST_HOOK="};
  std::vector<char*> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    for (std::string_view name : kPassed) {
      if (variable.starts_with(name)) variables.push_back(*entry);
    }
  }
  variables.push_back(nullptr);
  return variables;
}

std::expected<UniqueFd, std::string> hand_over(int control) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return std::unexpected("socketpair failed");
  }
  UniqueFd ours(ends[0]);
  const UniqueFd theirs(ends[1]);
  // Room for the largest request at once, so sending it never waits for the decoder to read
  // (each wait is a hand-off between two threads, and on a busy machine a wait to be
  // scheduled). The kernel caps it at its own maximum; a refusal only costs those waits.
  const int request_room =
      static_cast<int>(decoder_service::kRequestHeaderLength + decoder_service::kMaxPngLength);
  ::setsockopt(ours.get(), SOL_SOCKET, SO_SNDBUF, &request_room, sizeof request_room);
  std::uint8_t byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char buffer[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = buffer;
  message.msg_controllen = sizeof buffer;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &ends[1], sizeof(int));
  ssize_t sent;
  do {
    sent = ::sendmsg(control, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent != 1) return std::unexpected("decoder not accepting connections");
  return ours;
}

}  // namespace

std::expected<void, std::string> DecoderProcess::start(const DecoderIdentity& identity) {
  auto verified = open_verified_decoder(identity);
  if (!verified) return std::unexpected(verified.error());
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return std::unexpected("socketpair failed");
  }
  UniqueFd control(ends[0]);
  const UniqueFd child_control = above_layout(UniqueFd(ends[1]));
  const UniqueFd executable = above_layout(std::move(*verified));
  const UniqueFd null = above_layout(UniqueFd(::open("/dev/null", O_RDWR | O_CLOEXEC)));
  if (!child_control || !executable || !null) return std::unexpected("descriptor copy failed");
  const auto environment = decoder_environment();
  const ChildPlan plan{executable.get(), child_control.get(), null.get(),
                       ::getpid(),       descriptor_limit(),  environment.data()};
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected("fork failed");
  if (pid == 0) exec_decoder(plan);
  // Our own child cannot be reaped by anyone else before this, so the pidfd names it.
  UniqueFd process(::pidfd_open(pid, 0));
  if (!process) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected("no pidfd for the decoder");
  }
  process_ = std::move(process);
  control_ = std::move(control);
  return {};
}

void DecoderProcess::reap_if_exited() {
  if (!process_) return;
  siginfo_t info{};
  const int waited = ::waitid(P_PIDFD, process_.get(), &info, WEXITED | WNOHANG);
  if (waited == 0 && info.si_pid == 0) return;  // still running
  if (waited < 0 && errno == EINTR) return;
  process_.reset();  // reaped now, or by someone else before
  control_.reset();
}

std::expected<UniqueFd, std::string> DecoderProcess::connect(const DecoderIdentity& identity) {
  reap_if_exited();
  if (!process_) {
    if (auto started = start(identity); !started) return std::unexpected(started.error());
  }
  auto connection = hand_over(control_.get());
  if (!connection) stop();
  return connection;
}

void DecoderProcess::stop() {
  if (process_) {
    ::pidfd_send_signal(process_.get(), SIGKILL, nullptr, 0);
    siginfo_t info{};
    while (::waitid(P_PIDFD, process_.get(), &info, WEXITED) < 0 && errno == EINTR) {
    }
  }
  process_.reset();
  control_.reset();
}

}  // namespace orvane::decode_client
