/*
 * Runs a helper process whose stdin and stdout are pipes held by this object, reads the first line
 * it writes, and on destruction closes both pipes, sends SIGTERM and waits for the process to
 * exit.
 */
#include "desktop/native/tests/stub_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so `posix_spawn` can hand the child this process's environment.
extern char** environ;

namespace orvane::native {

StubProcess::~StubProcess() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (stdout_fd_ >= 0) close(stdout_fd_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool StubProcess::spawn(const std::vector<std::string>& argv) {
  int in[2], out[2];
  // Both pipes are close-on-exec so the parent's ends do not reach the child. The dup2 copies onto
  // fds 0 and 1 do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // `posix_spawn` does not search PATH, so `argv[0]` must be a path to the program.
  int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's pipe ends so that a read sees end of file once the child closes
  // its stdout.
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  // A failed spawn keeps `pid_` at -1, so the destructor kills nothing.
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

std::string StubProcess::first_line() {
  std::string line;
  while (true) {
    pollfd p{stdout_fd_, POLLIN, 0};
    char c;
    // Each character waits up to 10 s. A timeout, an error or end of file returns "no answer: "
    // followed by what was read so far.
    if (poll(&p, 1, 10000) <= 0 || read(stdout_fd_, &c, 1) != 1) return "no answer: " + line;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace orvane::native
