#include "platform/updater/install_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/updater/testing/recording_writes.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

namespace orvane::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

void write(const fs::path& file, std::string_view text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// What a version folder must hold: the program and its decoder.
void place_version(const fs::path& folder) {
  write(folder / kProgramPath);
  write(folder / kDecoderPath);
}

// A root with version 0.1.6 installed and current.
fs::path installed_root(const TempDir& dir) {
  place_version(dir.path() / "versions/0.1.6-aaaa");
  fs::create_directory_symlink("versions/0.1.6-aaaa", dir.path() / "current");
  return dir.path();
}

// A new version unpacked and made current, on trial: its folder's name.
std::string install(const InstallRoot& root, std::string_view version) {
  auto folder = root.new_version_folder(version);
  if (!folder) throw std::runtime_error(folder.error());
  place_version(*folder);
  if (auto made = root.make_current(*folder, *root.current_name()); !made) {
    throw std::runtime_error(made.error());
  }
  return folder->filename().string();
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename());
  return names;
}

TEST(InstallRoot, IsFoundFromTheProgramsRealPath) {
  auto root = InstallRoot::of_program("/opt/o/versions/0.1.6-aaaa/bin/orvane");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->root(), "/opt/o");
  EXPECT_EQ(root->program(), "/opt/o/current/bin/orvane");
  EXPECT_FALSE(InstallRoot::of_program("/work/build/debug/orvane"));
  EXPECT_FALSE(InstallRoot::of_program("/opt/o/versions/0.1.6-aaaa/orvane"));
  auto launched = InstallRoot::of_launcher("/opt/o/bin/orvane");
  ASSERT_TRUE(launched);
  EXPECT_EQ(launched->root(), "/opt/o");
  EXPECT_EQ(launched->launcher(), "/opt/o/bin/orvane");
  EXPECT_FALSE(InstallRoot::of_launcher("/opt/o/orvane"));
}

TEST(InstallRoot, SwapsCurrentAndKeepsThePrevious) {
  TempDir dir;
  InstallRoot root(installed_root(dir));
  auto folder = root.new_version_folder("0.1.7");
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_TRUE(folder->filename().string().starts_with("0.1.7-"));
  EXPECT_NE(*folder, *root.new_version_folder("0.1.7"));
  place_version(*folder);
  ASSERT_TRUE(root.make_current(*folder, "0.1.6-aaaa"));
  EXPECT_EQ(fs::read_symlink(dir.path() / "current"), "versions" / folder->filename());
  EXPECT_EQ(fs::read_symlink(dir.path() / "previous"), "versions/0.1.6-aaaa");
  // Nothing is left beside the links.
  for (const auto& item : fs::directory_iterator(dir.path())) {
    EXPECT_TRUE(item.path().filename() == "versions" || item.path().filename() == "current" ||
                item.path().filename() == "previous" || item.path().filename() == "update-trial")
        << item.path();
  }
}

TEST(InstallRoot, RollsBackAVersionThatNeverConfirmedItsStart) {
  TempDir dir;
  InstallRoot root(installed_root(dir));
  const std::string name = install(root, "0.1.7");

  EXPECT_EQ(root.begin_start("0.1.6-aaaa"), InstallRoot::Start::settled);  // not on trial
  EXPECT_EQ(root.begin_start(name), InstallRoot::Start::on_trial);
  // It ended without confirming; its next start goes back.
  EXPECT_EQ(root.begin_start(name), InstallRoot::Start::rolled_back);
  EXPECT_EQ(fs::read_symlink(dir.path() / "current"), "versions/0.1.6-aaaa");
  EXPECT_EQ(root.begin_start("0.1.6-aaaa"), InstallRoot::Start::settled);
}

TEST(InstallRoot, AConfirmedStartStays) {
  TempDir dir;
  InstallRoot root(installed_root(dir));
  const std::string name = install(root, "0.1.7");
  EXPECT_EQ(root.begin_start(name), InstallRoot::Start::on_trial);
  root.confirm_start("0.1.6-aaaa");  // another version's confirmation ends nothing
  EXPECT_TRUE(root.on_trial(name));
  root.confirm_start(name);
  EXPECT_FALSE(root.on_trial(name));
  EXPECT_EQ(root.begin_start(name), InstallRoot::Start::settled);
  EXPECT_EQ(fs::read_symlink(dir.path() / "current"), "versions/" + name);
}

TEST(InstallRoot, AGivenUpTrialGoesBackAtOnceAndALateConfirmationKeepsIt) {
  TempDir dir;
  InstallRoot root(installed_root(dir));
  const std::string name = install(root, "0.1.7");
  EXPECT_EQ(root.begin_start(name), InstallRoot::Start::on_trial);

  EXPECT_EQ(root.give_up_trial(name), InstallRoot::TrialEnd::rolled_back);
  EXPECT_EQ(root.current_name(), "0.1.6-aaaa");
  root.confirm_start(name);
  EXPECT_EQ(root.give_up_trial(name), InstallRoot::TrialEnd::not_on_trial);  // nothing left
  EXPECT_EQ(root.current_name(), "0.1.6-aaaa");
  EXPECT_EQ(root.begin_start("0.1.6-aaaa"), InstallRoot::Start::settled);
}

TEST(InstallRoot, OneLauncherAtATimeHoldsTheTrialLock) {
  TempDir dir;
  InstallRoot root(installed_root(dir));
  auto held = root.lock_trial();
  ASSERT_TRUE(held);
  EXPECT_FALSE(root.lock_trial());
  held.reset();
  EXPECT_TRUE(root.lock_trial());
}

// Only a folder holding the program and its decoder as regular files, reached without following
// a link, may become current.
TEST(InstallRoot, MakesCurrentOnlyAFolderHoldingTheProgramAndItsDecoder) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}},
      {"no decoder", [](const fs::path& f) { write(f / kProgramPath); }},
      {"no program", [](const fs::path& f) { write(f / kDecoderPath); }},
      {"the program a link",
       [](const fs::path& f) {
         write(f / kDecoderPath);
         write(f / "bin/real");
         fs::create_symlink("real", f / kProgramPath);
       }},
      {"the decoder a link",
       [](const fs::path& f) {
         write(f / kProgramPath);
         write(f / "bin/real");
         fs::create_directories(f / "bin/libexec");
         fs::create_symlink("../real", f / kDecoderPath);
       }},
      {"bin a link to a folder holding both",
       [](const fs::path& f) {
         place_version(f / "elsewhere");
         fs::create_directory_symlink("elsewhere/bin", f / "bin");
       }},
      {"the program a folder",
       [](const fs::path& f) {
         write(f / kDecoderPath);
         fs::create_directories(f / kProgramPath);
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    InstallRoot root(installed_root(dir));
    auto folder = root.new_version_folder("0.1.7");
    ASSERT_TRUE(folder) << c.name;
    c.make(*folder);
    ASSERT_TRUE(fs::exists(*folder)) << c.name;
    EXPECT_FALSE(root.make_current(*folder, "0.1.6-aaaa")) << c.name;
    EXPECT_EQ(root.current_name(), "0.1.6-aaaa") << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "update-trial")) << c.name;
  }
}

// Every rename (the links and the trial file) is followed by a flush of the root before the
// next step, and the new version's place in versions/ reaches the disk before anything points
// at it: after a power cut `current` names either the old version or the whole new one.
TEST(InstallRoot, FlushesTheRootAfterEachRename) {
  TempDir dir;
  const fs::path top = fs::canonical(installed_root(dir));
  testing::RecordingWrites writes;
  InstallRoot root(top, writes);
  auto folder = root.new_version_folder("0.1.7");
  ASSERT_TRUE(folder);
  place_version(*folder);

  const auto each_rename_flushed = [&](const char* step) {
    const auto events = writes.events();
    bool renamed = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].kind != testing::WriteEvent::Kind::rename) continue;
      renamed = true;
      const auto flush = std::find_if(events.begin() + i + 1, events.end(), [](const auto& e) {
        return e.kind == testing::WriteEvent::Kind::flush;
      });
      EXPECT_TRUE(
          flush != events.end() && flush->path == events[i].to.parent_path() &&
          std::none_of(events.begin() + i + 1, flush,
                       [](const auto& e) { return e.kind == testing::WriteEvent::Kind::rename; }))
          << step << ": no flush of its folder after renaming " << events[i].path;
    }
    EXPECT_TRUE(renamed) << step;
    EXPECT_TRUE(!events.empty() && events.back().kind == testing::WriteEvent::Kind::flush &&
                events.back().path == top)
        << step << ": the root is not flushed last";
  };

  ASSERT_TRUE(root.make_current(*folder, "0.1.6-aaaa"));
  const auto events = writes.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(),
            (testing::WriteEvent{testing::WriteEvent::Kind::flush, top / "versions"}));
  each_rename_flushed("make_current");
  EXPECT_EQ(
      std::count_if(events.begin(), events.end(),
                    [](const auto& e) { return e.kind == testing::WriteEvent::Kind::rename; }),
      3);  // previous, the trial file, current

  const std::string name = folder->filename().string();
  writes.clear();
  EXPECT_EQ(root.begin_start(name), InstallRoot::Start::on_trial);
  each_rename_flushed("the trial marked started");
  writes.clear();
  EXPECT_EQ(root.give_up_trial(name), InstallRoot::TrialEnd::rolled_back);
  each_rename_flushed("a trial given up");

  // A confirmation removes the trial file: the root is flushed after it, or a power cut could
  // bring back a trial marked started and roll back a version that had confirmed.
  writes.clear();
  const std::string next = install(root, "0.1.8");
  EXPECT_EQ(root.begin_start(next), InstallRoot::Start::on_trial);
  writes.clear();
  root.confirm_start(next);
  EXPECT_FALSE(fs::exists(top / "update-trial"));
  EXPECT_EQ(writes.events(),
            (std::vector<testing::WriteEvent>{{testing::WriteEvent::Kind::flush, top}}));
}

// The system's calls, but for a number of flushes that fail once `current` has been renamed.
class FlushesFailAfterTheSwap final : public WriteLayer {
 public:
  explicit FlushesFailAfterTheSwap(int failing) : failing_(failing) {}
  bool rename(const fs::path& from, const fs::path& to) const override {
    const bool renamed = WriteLayer::rename(from, to);
    swapped_ = swapped_ || (renamed && to.filename() == "current");
    return renamed;
  }
  bool flush(int fd) const override {
    if (swapped_ && failing_ > 0) {
      --failing_;
      return false;
    }
    return WriteLayer::flush(fd);
  }

 private:
  mutable int failing_;
  mutable bool swapped_ = false;
};

// Once `current` was renamed the version is installed, whether or not the flush after it
// succeeds (it is tried again): its folder stays, the next start runs it on trial, and a start
// that fails goes back to the version that ran the install. Installing again before any restart
// keeps that version as the one to go back to, not the one that never ran.
TEST(InstallRoot, AFlushThatFailsAfterTheSwapStillInstalls) {
  for (int failing : {1, 2}) {
    SCOPED_TRACE(std::to_string(failing) + " failing flushes");
    TempDir dir;
    const fs::path top = installed_root(dir);
    FlushesFailAfterTheSwap writes(failing);
    InstallRoot root(top, writes);
    auto folder = root.new_version_folder("0.1.7");
    ASSERT_TRUE(folder);
    place_version(*folder);
    const std::string name = folder->filename().string();
    ASSERT_TRUE(root.make_current(*folder, "0.1.6-aaaa"));
    EXPECT_EQ(root.current_name(), name);
    EXPECT_TRUE(holds_a_version(*folder));
    EXPECT_EQ(fs::read_symlink(top / "previous"), "versions/0.1.6-aaaa");

    auto again = root.new_version_folder("0.1.8");
    ASSERT_TRUE(again);
    place_version(*again);
    ASSERT_TRUE(root.make_current(*again, "0.1.6-aaaa"));
    EXPECT_EQ(fs::read_symlink(top / "previous"), "versions/0.1.6-aaaa");

    const std::string next = again->filename().string();
    EXPECT_EQ(root.begin_start(next), InstallRoot::Start::on_trial);
    EXPECT_FALSE(root.rolled_back("0.1.8"));
    // It ended before confirming: the next start runs the version that installed it.
    EXPECT_EQ(root.begin_start(next), InstallRoot::Start::rolled_back);
    EXPECT_EQ(root.current_name(), "0.1.6-aaaa");
    EXPECT_TRUE(root.rolled_back("0.1.8"));
    EXPECT_FALSE(root.rolled_back("0.1.7")) << "never ran, so it may be offered again";
  }
}

// A version rolled back is recorded in the tree, whichever way its trial failed, so the update
// check does not offer it again; a newer one still is.
TEST(InstallRoot, RecordsEachRolledBackVersion) {
  TempDir dir;
  InstallRoot root(installed_root(dir));
  EXPECT_FALSE(root.rolled_back("0.1.7"));

  // Ended before confirming: rolled back by the next start.
  const std::string ended = install(root, "0.1.7");
  EXPECT_EQ(root.begin_start(ended), InstallRoot::Start::on_trial);
  EXPECT_EQ(root.begin_start(ended), InstallRoot::Start::rolled_back);
  // Did not confirm in time: given up while it runs.
  const std::string slow = install(root, "0.2.0-rc.1");
  EXPECT_EQ(root.begin_start(slow), InstallRoot::Start::on_trial);
  EXPECT_EQ(root.give_up_trial(slow), InstallRoot::TrialEnd::rolled_back);
  // Installed and confirmed: not recorded.
  const std::string good = install(root, "0.1.8");
  EXPECT_EQ(root.begin_start(good), InstallRoot::Start::on_trial);
  root.confirm_start(good);

  EXPECT_TRUE(root.rolled_back("0.1.7"));
  EXPECT_TRUE(root.rolled_back("0.2.0-rc.1"));
  EXPECT_FALSE(root.rolled_back("0.1.8"));
  EXPECT_FALSE(root.rolled_back("0.2.0"));
  EXPECT_FALSE(root.rolled_back("0.1.6"));
  // A second rollback of the same version is kept once.
  const std::string again = install(root, "0.1.7");
  EXPECT_EQ(root.begin_start(again), InstallRoot::Start::on_trial);
  EXPECT_EQ(root.begin_start(again), InstallRoot::Start::rolled_back);
  EXPECT_TRUE(root.rolled_back("0.1.7"));
  EXPECT_EQ(testing_support::read_file(dir.path() / "rolled-back"), "0.1.7\n0.2.0-rc.1\n");
}

// A failed trial with no previous version that can start is not sent back to one: the trial
// ends, and the version stays current, as the only one there is.
TEST(InstallRoot, AFailedTrialWithoutAPreviousVersionThatCanStartKeepsTheVersion) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> spoil;
  };
  const Case cases[] = {
      {"previous gone", [](const fs::path& r) { fs::remove(r / "previous"); }},
      {"previous emptied",
       [](const fs::path& r) { fs::remove_all(r / "versions/0.1.6-aaaa/bin"); }},
      {"previous pointing outside",
       [](const fs::path& r) {
         fs::remove(r / "previous");
         fs::create_directory_symlink("/", r / "previous");
       }},
  };
  for (const Case& c : cases) {
    for (bool given_up : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (given_up ? ", given up" : ", ended"));
      TempDir dir;
      InstallRoot root(installed_root(dir));
      const std::string name = install(root, "0.1.7");
      c.spoil(dir.path());
      EXPECT_FALSE(root.can_roll_back(name));
      EXPECT_EQ(root.begin_start(name), InstallRoot::Start::on_trial);
      if (given_up) {
        EXPECT_EQ(root.give_up_trial(name), InstallRoot::TrialEnd::no_previous);
      } else {
        EXPECT_EQ(root.begin_start(name), InstallRoot::Start::no_previous);
      }
      EXPECT_EQ(root.current_name(), name);
      EXPECT_FALSE(root.on_trial(name));
      EXPECT_FALSE(root.rolled_back("0.1.7"));
      EXPECT_EQ(root.begin_start(name), InstallRoot::Start::settled);
    }
  }
  TempDir dir;
  InstallRoot root(installed_root(dir));
  EXPECT_TRUE(root.can_roll_back(install(root, "0.1.7")));
}

// At a successful start every version but the current, the previous and the running one goes,
// with what interrupted installs left; the tree's own files stay.
TEST(InstallRoot, RemovesLeftoversButNeverTheCurrentThePreviousOrTheRunningVersion) {
  TempDir dir;
  const fs::path top = installed_root(dir);
  InstallRoot root(top);
  place_version(top / "versions/0.1.5-old");            // installed long ago
  place_version(top / "versions/0.1.9-rolled");         // rolled back
  fs::create_directories(top / "versions/0.1.8-half");  // an install cut short
  const std::string previous = install(root, "0.1.7");
  const std::string current = install(root, "0.1.8");
  EXPECT_EQ(root.begin_start(current), InstallRoot::Start::on_trial);
  root.confirm_start(current);
  ASSERT_TRUE(root.lock_trial());
  fs::create_directories(top / "bin");
  write(top / kProgramPath);
  write(top / "rolled-back", "0.1.9\n");
  fs::create_directory_symlink("versions/" + previous, top / "previous.new-0123456789ab");
  fs::create_directory_symlink("versions/" + current, top / "current.new-ba9876543210");
  write(top / "update-trial.new", current + "\n");
  // Written before an install's swap of `current` that never came.
  write(top / "update-trial", "0.1.8-half\n");

  // The running version need not be current: a version given up while it runs keeps running.
  root.remove_leftovers("0.1.5-old");
  EXPECT_EQ(names_in(top / "versions"), (std::set<std::string>{"0.1.5-old", previous, current}));
  EXPECT_EQ(names_in(top), (std::set<std::string>{"bin", "current", "previous", "rolled-back",
                                                  "update-trial.lock", "versions"}));
  // A trial of the current version is the launcher's: it stays.
  write(top / "update-trial", current + "\n");
  root.remove_leftovers(current);
  EXPECT_EQ(names_in(top / "versions"), (std::set<std::string>{previous, current}));
  EXPECT_TRUE(root.on_trial(current));
  EXPECT_TRUE(fs::exists(top / kProgramPath));
  EXPECT_TRUE(fs::exists(top / "versions" / previous / kDecoderPath));
}

}  // namespace
}  // namespace orvane::updater
