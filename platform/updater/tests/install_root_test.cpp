#include "platform/updater/install_root.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/support/temp_dir.h"

namespace orvane::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A root with version 0.1.6 installed and current.
fs::path installed_root(const TempDir& dir) {
  fs::create_directories(dir.path() / "versions/0.1.6-aaaa/bin");
  fs::create_directory_symlink("versions/0.1.6-aaaa", dir.path() / "current");
  return dir.path();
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
  ASSERT_TRUE(root.make_current(*folder));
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
  auto folder = root.new_version_folder("0.1.7");
  ASSERT_TRUE(folder && root.make_current(*folder));
  const std::string name = folder->filename().string();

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
  auto folder = root.new_version_folder("0.1.7");
  ASSERT_TRUE(folder && root.make_current(*folder));
  const std::string name = folder->filename().string();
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
  auto folder = root.new_version_folder("0.1.7");
  ASSERT_TRUE(folder && root.make_current(*folder));
  const std::string name = folder->filename().string();
  EXPECT_EQ(root.begin_start(name), InstallRoot::Start::on_trial);

  EXPECT_TRUE(root.give_up_trial(name));
  EXPECT_EQ(root.current_name(), "0.1.6-aaaa");
  root.confirm_start(name);
  EXPECT_FALSE(root.give_up_trial(name));  // nothing left to give up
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

}  // namespace
}  // namespace orvane::updater
