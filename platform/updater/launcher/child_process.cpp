#include "platform/updater/launcher/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace orvane::updater {
namespace {

// How often a bounded wait looks whether the child has ended.
constexpr std::chrono::milliseconds kCheckEvery{50};

volatile sig_atomic_t forward_to = 0;

void pass_on(int signal) {
  if (forward_to > 0) ::kill(forward_to, signal);
}

constexpr int kPassedOn[] = {SIGTERM, SIGINT, SIGHUP};

int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

void ChildProcess::replace_with(const std::filesystem::path& program) {
  ::execv(program.c_str(), argv_);
}

bool ChildProcess::start(const std::filesystem::path& program) {
  // Set before the fork, so no signal falls between; the exec resets them in the child.
  struct sigaction action {};
  action.sa_handler = pass_on;
  sigemptyset(&action.sa_mask);
  for (int signal : kPassedOn) ::sigaction(signal, &action, nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::execv(program.c_str(), argv_);
    ::_exit(127);
  }
  child_ = child;
  forward_to = child;
  return true;
}

std::optional<int> ChildProcess::wait(runtime::Duration up_to) {
  const bool bounded = up_to != runtime::Duration::max();
  const auto deadline = std::chrono::steady_clock::now() + (bounded ? up_to : runtime::Duration(0));
  int status = 0;
  while (true) {
    // Any child is reaped: a program that restarted into the launcher leaves its own children
    // (the web view's processes) to it.
    const pid_t ended = ::waitpid(-1, &status, bounded ? WNOHANG : 0);
    if (ended == child_) break;
    if (ended > 0) continue;
    if (ended < 0 && errno != EINTR) return 1;
    if (bounded && ended == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(kCheckEvery);
    }
  }
  forward_to = 0;
  return exit_status(status);
}

}  // namespace orvane::updater
