// The launcher: the program people start, installed as <root>/bin/orvane. It runs the version
// `current` names. A version on trial (freshly installed) it runs as its child and watches:
// the version confirms its start within kStartWindow, or it is given up. One that ends first
// stays marked started, so the next start goes back to the previous version; one still
// unconfirmed when the window closes is rolled back at once (it keeps running, but the next
// start runs the previous version). Without a previous version that can start, the failed
// version stays current and the launcher says that none can. A version whose start cannot be
// marked (a full disk, say) is not run while a previous version can start: that one runs this
// time, and the next start tries the new version again.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/runtime/clock.h"
#include "platform/updater/install_root.h"

namespace orvane::updater {

inline constexpr std::chrono::minutes kStartWindow{10};

// The processes the launcher starts, behind a seam so tests need none.
class Programs {
 public:
  virtual ~Programs() = default;
  // Replaces the launcher by `program`; returns only when that failed.
  virtual void replace_with(const std::filesystem::path& program) = 0;
  // Starts `program` as the one child; false when it cannot.
  virtual bool start(const std::filesystem::path& program) = 0;
  // Waits at most `up_to` (runtime::Duration::max() for as long as it takes) for the child
  // to end: its exit status, 128 + the signal that ended it, or nothing while it runs.
  virtual std::optional<int> wait(runtime::Duration up_to) = 0;
};

// Starts the current version of `root`; the launcher's exit status (the child's when it
// watched one).
int launch(const InstallRoot& root, const runtime::Clock& clock, Programs& programs);

}  // namespace orvane::updater
