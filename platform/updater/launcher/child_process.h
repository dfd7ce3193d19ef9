// The launcher's processes for real: exec in place, or one child started with the launcher's
// own arguments and environment. While the child runs, a TERM, INT or HUP sent to the launcher
// is passed on to it, so ending the launcher ends the program.
#pragma once

#include <sys/types.h>

#include "platform/updater/launcher/launch.h"

namespace orvane::updater {

class ChildProcess final : public Programs {
 public:
  explicit ChildProcess(char** argv) : argv_(argv) {}

  void replace_with(const std::filesystem::path& program) override;
  bool start(const std::filesystem::path& program) override;
  std::optional<int> wait(runtime::Duration up_to) override;

 private:
  char** argv_;
  pid_t child_ = -1;
};

}  // namespace orvane::updater
