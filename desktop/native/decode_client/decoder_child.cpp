#include "desktop/native/decode_client/decoder_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "decoder-service/wire.h"

namespace orvane::decode_client {
namespace {

constexpr int kNoDecoderStatus = 127;

// Handlers are reset by the exec anyway, but ignored signals and the blocked mask are not:
// the decoder starts with neither, whatever the application thread had.
bool reset_signals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  // SIGKILL, SIGSTOP and the C library's own signals refuse, and need no reset.
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  return ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

// The decoder gets SIGKILL when the application ends (precisely: when the thread that forked
// it ends, which for the application's blocking pool is at its end); a parent already gone by
// the time the signal is set would never send it.
bool die_with_parent(pid_t parent) {
  return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == parent;
}

// Closes every descriptor from `first` on: close_range where the kernel has it (5.9 on),
// else one at a time below `limit`. False when one may still be open.
bool close_from(int first, int limit) {
  if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return true;
  if (limit < 0) return false;
  for (int fd = first; fd < limit; ++fd) {
    if (::close(fd) != 0 && errno != EBADF) return false;
  }
  return true;
}

bool lay_out_descriptors(const ChildPlan& plan) {
  if (::dup2(plan.control, decoder_service::kControlFd) < 0) return false;
  if (::dup3(plan.executable, kExecutableFd, O_CLOEXEC) < 0) return false;
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::dup2(plan.null, stream) < 0) return false;
  }
  return close_from(kFirstClosedFd, plan.descriptor_limit);
}

}  // namespace

int descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max == RLIM_INFINITY ||
      limit.rlim_max > INT_MAX) {
    return -1;
  }
  return static_cast<int>(limit.rlim_max);
}

void exec_decoder(const ChildPlan& plan) {
  if (!reset_signals() || !die_with_parent(plan.parent) || !lay_out_descriptors(plan)) {
    _exit(kNoDecoderStatus);
  }
  char name[] = "ArtDecoder";
  char* argv[] = {name, nullptr};
  ::fexecve(kExecutableFd, argv, plan.environment);
  _exit(kNoDecoderStatus);
}

}  // namespace orvane::decode_client
