#include "desktop/native/decode_client/decoder_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "decoder-service/wire.h"

extern char** environ;

namespace orvane::decode_client {
namespace {

using decoder_service::kControlFd;

// A close-on-exec copy numbered above the control descriptor, so that the child's dup2 onto
// kControlFd can never overwrite it.
UniqueFd above_control(UniqueFd fd) {
  return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, kControlFd + 1));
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

// In the forked child: only async-signal-safe calls until the exec.
[[noreturn]] void exec_decoder(int executable, int control, char* const* environment) {
  if (::dup2(control, kControlFd) < 0) _exit(127);
  ::syscall(SYS_close_range, kControlFd + 1, ~0u, CLOSE_RANGE_CLOEXEC);
  char name[] = "ArtDecoder";
  char* argv[] = {name, nullptr};
  ::fexecve(executable, argv, environment);
  _exit(127);
}

std::expected<UniqueFd, std::string> hand_over(int control) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return std::unexpected("socketpair failed");
  }
  UniqueFd ours(ends[0]);
  const UniqueFd theirs(ends[1]);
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
  const UniqueFd child_control = above_control(UniqueFd(ends[1]));
  const UniqueFd executable = above_control(std::move(*verified));
  if (!child_control || !executable) return std::unexpected("descriptor copy failed");
  const auto environment = decoder_environment();
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected("fork failed");
  if (pid == 0) exec_decoder(executable.get(), child_control.get(), environment.data());
  pid_ = pid;
  control_ = std::move(control);
  return {};
}

void DecoderProcess::reap_if_exited() {
  if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
    pid_ = -1;
    control_.reset();
  }
}

std::expected<UniqueFd, std::string> DecoderProcess::connect(const DecoderIdentity& identity) {
  reap_if_exited();
  if (pid_ < 0) {
    if (auto started = start(identity); !started) return std::unexpected(started.error());
  }
  auto connection = hand_over(control_.get());
  if (!connection) stop();
  return connection;
}

void DecoderProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  control_.reset();
}

}  // namespace orvane::decode_client
