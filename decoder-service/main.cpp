// ArtDecoder: started by the application's decode client with its control socket as
// descriptor 3. Sandboxes itself, then serves until the control socket closes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "decoder-service/sandbox.h"
#include "decoder-service/sanitizer_runtime.h"
#include "decoder-service/service.h"
#include "decoder-service/wire.h"

#if ORVANE_SANITIZER_RUNTIME
// Inside the sandbox the runtime cannot start a symbolizer: reports give module and offset.
extern "C" const char* __asan_default_options() { return "symbolize=0"; }
extern "C" const char* __ubsan_default_options() { return "symbolize=0"; }
#endif

namespace {

constexpr int kUsageStatus = 64;
constexpr int kNoSandboxStatus = 71;

}  // namespace

int main() {
  using namespace orvane::decoder_service;
  struct stat control {};
  if (fstat(kControlFd, &control) != 0 || !S_ISSOCK(control.st_mode)) {
    std::fputs("ArtDecoder: no control socket\n", stderr);
    return kUsageStatus;
  }
  if (auto sandboxed = enter_sandbox(); !sandboxed) {
    std::fprintf(stderr, "ArtDecoder: refusing to serve: %s\n", sandboxed.error().c_str());
    return kNoSandboxStatus;
  }
  serve(kControlFd);
  // Connection threads may still be running: end without static destructors or exit handlers.
  _exit(0);
}
