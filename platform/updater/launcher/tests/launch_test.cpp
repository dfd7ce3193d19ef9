#include "platform/updater/launcher/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/runtime/manual_clock.h"
#include "testing/support/temp_dir.h"

namespace orvane::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using runtime::Duration;
using testing_support::TempDir;

// The program the launcher runs, on the test's clock: it confirms its start (or not) and ends
// at the times given, measured from its start.
class FakePrograms final : public Programs {
 public:
  FakePrograms(const InstallRoot& root, runtime::ManualClock& clock) : root_(root), clock_(clock) {}

  std::optional<Duration> confirms_after;
  Duration ends_after = 1h;
  int status = 0;
  // Something else that happens at a time (a second start meanwhile, say).
  std::optional<std::pair<Duration, std::function<void()>>> meanwhile;

  std::optional<fs::path> replaced_with;
  std::optional<fs::path> started;

  void replace_with(const fs::path& program) override { replaced_with = program; }
  bool start(const fs::path& program) override {
    started = program;
    own_ = *root_.current_name();
    start_ = clock_.now();
    return true;
  }
  // Runs what falls due within `up_to`; a bounded wait returns after the first of it.
  std::optional<int> wait(Duration up_to) override {
    const bool bounded = up_to != Duration::max();
    const Duration until =
        bounded ? std::min(ends_after, clock_.now() - start_ + up_to) : ends_after;
    while (auto event = next_event(until)) {
      clock_.advance(event->first - (clock_.now() - start_));
      event->second();
      if (bounded) return std::nullopt;
    }
    clock_.advance(until - (clock_.now() - start_));
    if (until == ends_after) return status;
    return std::nullopt;
  }

 private:
  // The earliest of the confirmation and `meanwhile` still to come by `until`, taken.
  std::optional<std::pair<Duration, std::function<void()>>> next_event(Duration until) {
    const Duration elapsed = clock_.now() - start_;
    const auto due = [&](Duration at) { return at > elapsed && at <= until; };
    if (meanwhile && due(meanwhile->first) &&
        !(confirms_after && due(*confirms_after) && *confirms_after < meanwhile->first)) {
      return std::exchange(meanwhile, std::nullopt);
    }
    if (confirms_after && due(*confirms_after)) {
      return std::pair{*std::exchange(confirms_after, std::nullopt),
                       std::function<void()>([this] { root_.confirm_start(own_); })};
    }
    return std::nullopt;
  }

  const InstallRoot& root_;
  runtime::ManualClock& clock_;
  std::string own_;
  runtime::Instant start_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program and its decoder.
void place_version(const fs::path& folder) {
  for (std::string_view file : {kProgramPath, kDecoderPath}) {
    fs::create_directories((folder / file).parent_path());
    std::ofstream(folder / file) << "x";
  }
}

// A root where 0.1.6 ran and 0.1.7 was just installed (on trial, not yet started).
struct Installed {
  Installed() : root(dir.path()), clock(io), programs(root, clock) {
    place_version(dir.path() / "versions/0.1.6-aaaa");
    fs::create_directory_symlink("versions/0.1.6-aaaa", dir.path() / "current");
    auto folder = root.new_version_folder("0.1.7");
    if (!folder) throw std::runtime_error("no install");
    place_version(*folder);
    if (!root.make_current(*folder, "0.1.6-aaaa")) throw std::runtime_error("no install");
    installed = folder->filename().string();
  }

  std::string trial() const {
    return fs::exists(dir.path() / "update-trial") ? read_file(dir.path() / "update-trial") : "";
  }

  TempDir dir;
  InstallRoot root;
  asio::io_context io;
  runtime::ManualClock clock;
  FakePrograms programs;
  std::string installed;
};

TEST(Launch, ASettledVersionReplacesTheLauncher) {
  Installed t;
  t.root.confirm_start(t.installed);
  launch(t.root, t.clock, t.programs);
  EXPECT_EQ(t.programs.replaced_with, t.root.program());
  EXPECT_FALSE(t.programs.started);
  EXPECT_EQ(t.root.current_name(), t.installed);
}

TEST(Launch, TheNewVersionsStartIsWatchedUntilItConfirms) {
  struct Case {
    const char* name;
    std::optional<Duration> confirms_after;
    Duration ends_after;
    bool kept;
    const char* trial_after;  // with the installed version's name first
  };
  const Case cases[] = {
      {"confirms, runs on", 30s, 1h, true, ""},
      {"confirms just before the window closes", kStartWindow - 1ms, 1h, true, ""},
      // Like a program that exits at once: marked started, rolled back by the next start.
      {"ends at once", std::nullopt, 0s, true, "started\n"},
      {"crashes after a minute", std::nullopt, 1min, true, "started\n"},
      // Given up at 10 minutes though it runs on; its late confirmation changes nothing.
      {"confirms too late", kStartWindow + 1min, 1h, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installed fresh;
    fresh.programs.confirms_after = c.confirms_after;
    fresh.programs.ends_after = c.ends_after;
    fresh.programs.status = 3;
    EXPECT_EQ(launch(fresh.root, fresh.clock, fresh.programs), 3);
    EXPECT_EQ(fresh.programs.started, fresh.root.program());
    EXPECT_FALSE(fresh.programs.replaced_with);
    EXPECT_EQ(fresh.root.current_name(), c.kept ? fresh.installed : "0.1.6-aaaa");
    EXPECT_EQ(fresh.trial(), *c.trial_after ? fresh.installed + "\n" + c.trial_after : "");
  }
}

TEST(Launch, TheStartAfterAnUnconfirmedEndRunsThePreviousVersion) {
  Installed t;
  t.programs.ends_after = 0s;
  launch(t.root, t.clock, t.programs);

  FakePrograms next(t.root, t.clock);
  launch(t.root, t.clock, next);
  EXPECT_EQ(t.root.current_name(), "0.1.6-aaaa");
  EXPECT_EQ(next.replaced_with, t.root.program());
  EXPECT_FALSE(next.started);
  EXPECT_EQ(t.trial(), "");
}

TEST(Launch, ASecondStartWhileOneIsWatchedLeavesTheTrialAlone) {
  Installed t;
  FakePrograms second(t.root, t.clock);
  t.programs.confirms_after = 2min;
  t.programs.meanwhile = {1min, [&] {
                            launch(t.root, t.clock, second);
                            EXPECT_EQ(second.replaced_with, t.root.program());
                            EXPECT_EQ(t.trial(), t.installed + "\nstarted\n");
                          }};
  launch(t.root, t.clock, t.programs);
  EXPECT_EQ(t.root.current_name(), t.installed);
  EXPECT_EQ(t.trial(), "");
  EXPECT_FALSE(t.programs.meanwhile) << "the second start did not happen";
}

// Without a previous version that can start, a failed trial says so instead of promising one,
// and the next start runs the version again, as the only one there is.
TEST(Launch, AFailedTrialWithoutAPreviousVersionSaysNoneCanStart) {
  struct Case {
    const char* name;
    std::optional<Duration> confirms_after;
    Duration ends_after;
    const char* said;
  };
  const Case cases[] = {
      {"ends at once", std::nullopt, 0s, "ended before confirming its start"},
      {"confirms too late", kStartWindow + 1min, kStartWindow + 2min,
       "did not confirm its start in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installed t;
    fs::remove(t.dir.path() / "previous");
    t.programs.confirms_after = c.confirms_after;
    t.programs.ends_after = c.ends_after;
    ::testing::internal::CaptureStderr();
    launch(t.root, t.clock, t.programs);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "orvane: version " + t.installed + " " + c.said +
                        ", and no previous version can start.\n");
    EXPECT_EQ(t.root.current_name(), t.installed);

    FakePrograms next(t.root, t.clock);
    ::testing::internal::CaptureStderr();
    launch(t.root, t.clock, next);
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(next.replaced_with, t.root.program());
    EXPECT_EQ(t.root.current_name(), t.installed);
    EXPECT_EQ(t.trial(), "");
    if (!c.confirms_after) {
      EXPECT_TRUE(said.starts_with("orvane: version " + t.installed +
                                   " never confirmed its start, and no previous version can "
                                   "start; it starts again.\n"))
          << said;
    }
  }
}

TEST(Launch, AFailedTrialSaysThePreviousVersionStartsNextTime) {
  Installed t;
  t.programs.ends_after = 0s;
  ::testing::internal::CaptureStderr();
  launch(t.root, t.clock, t.programs);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "orvane: version " + t.installed +
                " ended before confirming its start; the previous version starts next time.\n");
}

// The system's calls, but no file can be renamed onto the trial file: its start's mark cannot
// be written, as on a full disk.
class TrialCannotBeMarked final : public WriteLayer {
 public:
  bool rename(const fs::path& from, const fs::path& to) const override {
    return to.filename() != "update-trial" && WriteLayer::rename(from, to);
  }
};

// A start that cannot be marked would never be rolled back if the version failed, so the
// version on trial is not run: the previous version starts this time, and the next start,
// which can mark it, runs the new version on trial. Without a previous version, the only one
// there is starts.
TEST(Launch, AStartThatCannotBeMarkedRunsThePreviousVersion) {
  Installed t;
  TrialCannotBeMarked writes;
  InstallRoot full(t.dir.path(), writes);
  FakePrograms programs(full, t.clock);
  ::testing::internal::CaptureStderr();
  launch(full, t.clock, programs);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with(
      "orvane: version " + t.installed +
      " could not be marked as started; the previous version starts this time.\n"))
      << said;
  EXPECT_EQ(programs.replaced_with, t.dir.path() / "previous" / kProgramPath);
  EXPECT_FALSE(programs.started);
  EXPECT_EQ(t.root.current_name(), t.installed);
  EXPECT_EQ(t.trial(), t.installed + "\n");
  EXPECT_FALSE(t.root.rolled_back("0.1.7"));

  t.programs.confirms_after = 30s;
  launch(t.root, t.clock, t.programs);
  EXPECT_EQ(t.programs.started, t.root.program());
  EXPECT_EQ(t.root.current_name(), t.installed);
  EXPECT_EQ(t.trial(), "");

  Installed alone;
  fs::remove(alone.dir.path() / "previous");
  InstallRoot full_alone(alone.dir.path(), writes);
  FakePrograms only(full_alone, alone.clock);
  ::testing::internal::CaptureStderr();
  launch(full_alone, alone.clock, only);
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with("orvane: version " + alone.installed +
                               " could not be marked as started; no previous version can "
                               "start, so it starts all the same.\n"))
      << said;
  EXPECT_EQ(only.replaced_with, alone.root.program());
}

TEST(Launch, ATreeWithNothingCurrentFails) {
  Installed t;
  fs::remove(t.dir.path() / "current");
  EXPECT_EQ(launch(t.root, t.clock, t.programs), 1);
  EXPECT_FALSE(t.programs.replaced_with || t.programs.started);
}

}  // namespace
}  // namespace orvane::updater
