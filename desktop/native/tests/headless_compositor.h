#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/support/temp_dir.h"

namespace orvane::native {

// A headless Wayland compositor with XWayland (weston's headless backend) for a display test,
// listening in a runtime folder of its own. Once started, this process's XDG_RUNTIME_DIR,
// WAYLAND_DISPLAY and DISPLAY name it, as on a Wayland session; it stops with the object, which
// gives the three their earlier values back.
class HeadlessCompositor {
 public:
  HeadlessCompositor() = default;
  HeadlessCompositor(const HeadlessCompositor&) = delete;
  HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;
  ~HeadlessCompositor();

  // Starts the weston at this path and waits until XWayland's display is announced; the
  // compositor's log, or why it could not start, when it fails.
  bool start(const std::string& weston, std::string& failure);

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved_;
  testing_support::TempDir runtime_;
  pid_t pid_ = -1;
};

}  // namespace orvane::native
