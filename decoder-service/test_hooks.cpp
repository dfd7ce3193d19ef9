#include "decoder-service/test_hooks.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace orvane::decoder_service::test_hooks {

inline constexpr int kCrashExitStatus = 70;

void during_decode() {
  const char* hook = std::getenv("ORVANE_DECODER_TEST_HOOK");
  if (hook == nullptr) return;
  const std::string_view text(hook);
  if (text == "exit") _exit(kCrashExitStatus);
  if (text.starts_with("hold:")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(hook + 5)));
  }
}

}  // namespace orvane::decoder_service::test_hooks
