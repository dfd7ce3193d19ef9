#include "decoder-service/test_hooks.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "decoder-service/wire.h"

namespace orvane::decoder_service::test_hooks {
namespace {

inline constexpr int kCrashExitStatus = 70;

std::string_view hook() {
  const char* text = std::getenv("ORVANE_DECODER_TEST_HOOK");
  return text == nullptr ? std::string_view() : std::string_view(text);
}

// Waits on a futex rather than sleeping: the release filter has no sleep calls.
void hold(std::chrono::milliseconds duration) {
  std::mutex lock;
  std::condition_variable never;
  std::unique_lock guard(lock);
  never.wait_for(guard, duration, [] { return false; });
}

// Each call is harmless should the filter let it through, so a test sees the decode go on.
void forbidden_call(std::string_view name) {
  if (name == "open") {
    ::open("/dev/null", O_RDONLY);
  } else if (name == "socket") {
    ::socket(AF_UNIX, SOCK_STREAM, 0);
  } else if (name == "execve") {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    ::execve(program, argv, argv + 1);
  } else if (name == "fork") {
    if (::fork() == 0) _exit(0);
  } else if (name == "ptrace") {
    ::ptrace(PTRACE_PEEKDATA, 0, nullptr, nullptr);  // no process 0: fails
  } else if (name == "kill") {
    ::kill(0, 0);  // signal 0 only checks
  } else if (name == "exec_mapping") {
    ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else if (name == "read_stdin") {
    char byte;
    (void)!::read(STDIN_FILENO, &byte, 1);
  } else if (name == "clone_namespace") {
    // A thread in a network namespace; the kernel refuses CLONE_THREAD without CLONE_SIGHAND.
    ::syscall(SYS_clone, CLONE_THREAD | CLONE_NEWNET, 0, 0, 0, 0);
  }
}

}  // namespace

void during_decode() {
  const std::string_view text = hook();
  if (text == "exit") _exit(kCrashExitStatus);
  static std::atomic<int> decodes{0};
  const bool first = decodes.fetch_add(1) == 0;
  if (text.starts_with("hold:")) {
    hold(std::chrono::milliseconds(std::atoi(text.data() + 5)));
  } else if (text.starts_with("hold_later:") && !first) {
    hold(std::chrono::milliseconds(std::atoi(text.data() + 11)));
  } else if (text.starts_with("call:")) {
    forbidden_call(text.substr(5));
  }
}

void before_reply(std::optional<Image>& thumbnail) {
  if (hook() != "wrong_size") return;
  thumbnail = Image{kMaxPixelSize, kMaxPixelSize,
                    std::vector<std::uint8_t>(std::size_t{kMaxPixelSize} * kMaxPixelSize * 4)};
}

}  // namespace orvane::decoder_service::test_hooks
