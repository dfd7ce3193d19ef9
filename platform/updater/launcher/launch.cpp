#include "platform/updater/launcher/launch.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace orvane::updater {
namespace {

// How often the trial file is read while a start is watched.
constexpr std::chrono::seconds kTrialPoll{1};

int could_not_start(const char* reason) {
  std::fprintf(stderr, "orvane could not start. %s\n", reason);
  return 1;
}

// What became of a failed trial, after what it did wrong.
void say_failed(const std::string& own, const char* failure, bool went_back) {
  std::fprintf(stderr, "orvane: version %s %s%s\n", own.c_str(), failure,
               went_back ? "; the previous version starts next time."
                         : ", and no previous version can start.");
}

// Watches `own` until its trial ends: the child's status when it ended during the trial.
std::optional<int> watch_trial(const InstallRoot& root, const std::string& own,
                               const runtime::Clock& clock, Programs& programs) {
  const runtime::Instant deadline = clock.deadline_after(kStartWindow);
  while (root.on_trial(own)) {
    const runtime::Instant now = clock.now();
    if (now >= deadline) {
      const InstallRoot::TrialEnd end = root.give_up_trial(own);
      if (end != InstallRoot::TrialEnd::not_on_trial) {
        say_failed(own, "did not confirm its start in time",
                   end == InstallRoot::TrialEnd::rolled_back);
      }
      return std::nullopt;
    }
    const runtime::Duration slice = std::min<runtime::Duration>(kTrialPoll, deadline - now);
    if (auto status = programs.wait(slice)) {
      // Marked started, it goes back at the next start when it can.
      if (root.on_trial(own)) {
        say_failed(own, "ended before confirming its start", root.can_roll_back(own));
      }
      return status;
    }
  }
  return std::nullopt;
}

}  // namespace

int launch(const InstallRoot& root, const runtime::Clock& clock, Programs& programs) {
  auto lock = root.lock_trial();
  if (!lock) {
    // Another launcher watches a start: this one only hands over (the running instance raises
    // its window).
    programs.replace_with(root.program());
    return could_not_start("The installed version cannot be started.");
  }
  const std::optional<std::string> own = root.current_name();
  if (!own) return could_not_start("No installed version is current.");
  const InstallRoot::Start start = root.begin_start(*own);
  if (start == InstallRoot::Start::unmarked) {
    // A start that is not marked is never rolled back if it fails: the version on trial
    // waits for a start that can mark it, when another version can run meanwhile.
    const bool went_back = root.can_roll_back(*own);
    std::fprintf(stderr, "orvane: version %s could not be marked as started; %s\n", own->c_str(),
                 went_back ? "the previous version starts this time."
                           : "no previous version can start, so it starts all the same.");
    lock.reset();
    programs.replace_with(went_back ? root.previous_program() : root.program());
    return could_not_start("The installed version cannot be started.");
  }
  if (start != InstallRoot::Start::on_trial) {
    if (start == InstallRoot::Start::rolled_back) {
      std::fprintf(stderr, "orvane: version %s never confirmed its start; going back.\n",
                   own->c_str());
    } else if (start == InstallRoot::Start::no_previous) {
      std::fprintf(stderr,
                   "orvane: version %s never confirmed its start, and no previous version can "
                   "start; it starts again.\n",
                   own->c_str());
    }
    lock.reset();
    programs.replace_with(root.program());
    return could_not_start("The installed version cannot be started.");
  }
  if (!programs.start(root.program())) {
    return could_not_start("The new version cannot be started.");
  }
  const std::optional<int> ended = watch_trial(root, *own, clock, programs);
  lock.reset();  // the trial is over: a later update's start may be watched
  return ended ? *ended : *programs.wait(runtime::Duration::max());
}

}  // namespace orvane::updater
