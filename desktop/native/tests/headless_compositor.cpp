/*
 * Runs weston's headless backend with XWayland as a child process and points this process's
 * environment at it for the length of a display test. start saves XDG_RUNTIME_DIR, WAYLAND_DISPLAY
 * and DISPLAY, forks and execs weston with its output sent to a file in the private runtime
 * folder, then polls weston's log until XWayland announces a display. The destructor stops and
 * reaps the child, then restores or unsets each saved variable.
 */
#include "desktop/native/tests/headless_compositor.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace orvane::native {
namespace {

using namespace std::chrono_literals;

constexpr char socket_name[] = "wayland-test";
// What follows this text, up to the line's end, becomes DISPLAY; "display :1" would give ":1".
constexpr char announcement[] = "xserver listening on display ";

// A log not yet written reads as empty, so polling simply continues.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

HeadlessCompositor::~HeadlessCompositor() {
  // pid_ stays positive only while a child started here has not been seen to exit.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  for (const Saved& saved : saved_) {
    saved.value ? setenv(saved.name, saved.value->c_str(), 1) : unsetenv(saved.name);
  }
}

bool HeadlessCompositor::start(const std::string& weston, std::string& failure) {
  // Saved before any setenv, so the destructor restores the values from before the test.
  for (const char* name : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = getenv(name);
    saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  const std::filesystem::path log = runtime_.path() / "weston.log";
  // Set before the fork so the child inherits it through environ.
  setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  std::vector<std::string> argv{weston,
                                "--backend=headless-backend.so",
                                "--xwayland",
                                "--no-config",
                                "--width=1440",
                                "--height=900",
                                std::string("--socket=") + socket_name,
                                "--log=" + log.string()};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const std::string output = (runtime_.path() / "weston.out").string();
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Ends with the test process, however that ends. XWayland writes to the compositor's
    // standard error.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl would never send the signal, so the child gives up.
    if (getppid() != parent) _exit(127);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
    // execve does no PATH search: weston must be a path.
    execve(args[0], args.data(), environ);
    _exit(127);
  }
  if (pid_ < 0) {
    failure = weston + " could not be started";
    return false;
  }
  // Ten seconds at 50 ms per poll gives about 200 reads of the log.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = read_text(log);
    if (std::size_t at = text.find(announcement); at != std::string::npos) {
      // sizeof counts the terminating NUL, hence the minus one.
      std::size_t start = at + sizeof(announcement) - 1;
      std::string display = text.substr(start, text.find('\n', start) - start);
      setenv("WAYLAND_DISPLAY", socket_name, 1);
      setenv("DISPLAY", display.c_str(), 1);
      return true;
    }
    // A child that already exited is reaped, and pid_ is reset so the destructor sends no signal.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  failure = "no XWayland display announced: " + read_text(log) + read_text(output);
  return false;
}

}  // namespace orvane::native
