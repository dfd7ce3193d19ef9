// The orvane launcher, installed as <root>/bin/orvane: starts the current version and watches
// a new one's first start (see launch.h).
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/runtime/real_clock.h"
#include "platform/updater/launcher/child_process.h"
#include "platform/updater/launcher/launch.h"

int main(int, char** argv) {
  using namespace orvane;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto root = error ? std::nullopt : updater::InstallRoot::of_launcher(self);
  if (!root) {
    std::fprintf(stderr, "orvane could not start. The launcher is not in an install tree.\n");
    return 1;
  }
  runtime::RealClock clock;
  updater::ChildProcess programs(argv);
  return updater::launch(*root, clock, programs);
}
