// Set-up from the data folder onwards, in process, over a headless native layer: what a first
// start creates, what a later start keeps, the gate from the reported version, and a failed
// first write.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "desktop/native/native_drivers.h"
#include "platform/secrets/memory_store.h"
#include "desktop/shell/data_folder.h"
#include "desktop/shell/setup.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/uuid.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

namespace orvane::desktop {
namespace {

using namespace std::chrono_literals;

using testing_support::mode_of;
using testing_support::read_file;

// Installs headless surface and system drivers with an in-memory Keychain and sets a fixed wall
// time, so log lines carry a known timestamp.
class StartUp : public ::testing::Test {
 protected:
  std::shared_ptr<secrets::MemoryStore> keychain = std::make_shared<secrets::MemoryStore>();
  StartUp() {
    auto system_driver = std::make_unique<system::HeadlessDriver>();
    // A raw pointer is kept before ownership moves to the installed drivers, so tests can set the
    // reported OS version.
    system = system_driver.get();
    native::install_native_drivers(
        {std::make_unique<surface::HeadlessDriver>(), std::move(system_driver), keychain});
    clock.set_wall_time(std::chrono::sys_days{2026y / 3 / 4} + 5h + 6min + 7s);
  }

  // Creates the data folder first and returns its error if that fails; only then is the state
  // built on the manual clock and this io_context's executor.
  std::expected<std::shared_ptr<shell::AppState>, std::string> start() {
    if (auto created = create_data_folder(folder); !created)
      return std::unexpected(created.error());
    return build_started_state(app, {.data_folder = folder,
                                     .backend = {"https://127.0.0.1:1", "key", ""},
                                     .clock = &clock,
                                     .executor = tasks.get_executor(),
                                     .status_icon = {}});
  }

  testing_support::TempDir home;
  // Nested under a temporary home, so a first start must create two parent folders as well.
  std::filesystem::path folder = home.path() / ".local" / "share" / "com.orvane.desktop";
  asio::io_context tasks;
  runtime::ManualClock clock{tasks};
  system::HeadlessDriver* system = nullptr;
  std::shared_ptr<shell::testing::HeadlessApp> app =
      std::make_shared<shell::testing::HeadlessApp>();
};

TEST_F(StartUp, AFirstStartCreatesThePrivateFolderTheRecordAndTheLog) {
  auto state = start();
  ASSERT_TRUE(state) << state.error();
  // Each created level, parents included, is made owner-only.
  for (auto path : {home.path() / ".local", home.path() / ".local" / "share", folder}) {
    EXPECT_EQ(mode_of(path), 0700u) << path;
  }
  const auto record_path = folder / "production-preferences.json";
  EXPECT_EQ(mode_of(record_path), 0600u);
  auto record = shell::read_saved_record(read_file(record_path));
  ASSERT_TRUE(record);
  EXPECT_TRUE(runtime::Uuid::parse(record->device_id));
  // The device id is a UUID already in hyphenated form, so parsing and printing it gives the same
  // text.
  EXPECT_EQ(record->device_id, runtime::Uuid::parse(record->device_id)->hyphenated());
  EXPECT_EQ(record->account_id, std::nullopt);
  EXPECT_EQ(record->preferences, core::default_preferences());
  EXPECT_EQ(record->last_ad_shown_at_ms, 0u);

  EXPECT_EQ(mode_of(folder / "delivery.log"), 0600u);
  // A first start logs two lines, both at the clock's fixed time: started with ads paused, and no
  // saved Keychain session.
  EXPECT_EQ(read_file(folder / "delivery.log"),
            "2026-03-04T05:06:07+00:00  app started; ads are paused\n"
            "2026-03-04T05:06:07+00:00  no saved Keychain session; sign in once to save this "
            "development app\n");
  EXPECT_EQ((*state)->log.lines().size(), 2u);
  EXPECT_EQ((*state)->macos_gate.status, shell::GateStatus::supported);
  EXPECT_EQ((*state)->delivery_generation.read(), 0u);
  // The session cache is free and empty right after set-up.
  EXPECT_EQ((*state)->session_cache.try_lock().value()->session, std::nullopt);
  EXPECT_FALSE((*state)->keychain_read_failed);
}

TEST_F(StartUp, ALaterStartKeepsTheIdentityAndTheLogButNotTheEnabledChoice) {
  // value() on a failed folder creation would throw and end the test here.
  create_data_folder(folder).value();
  shell::Saved saved{"kept-id", "account-1", core::default_preferences(), 1767225600000};
  saved.preferences.enabled = true;
  ASSERT_TRUE(shell::write_saved_record(folder / "production-preferences.json", saved));
  std::ofstream(folder / "delivery.log") << "earlier line\n";

  auto state = start();
  ASSERT_TRUE(state) << state.error();
  // The saved record was enabled, but with no Keychain session the start writes it back disabled
  // and keeps the rest.
  saved.preferences.enabled = false;  // no Keychain session restores delivery
  EXPECT_EQ(shell::read_saved_record_file(folder / "production-preferences.json"), saved);
  EXPECT_EQ((*state)->saved.lock()->account_id, "account-1");
  // The existing log line stays, and the two start lines are appended after it.
  EXPECT_EQ((*state)->log.lines(),
            (std::vector<std::string>{
                "earlier line", "2026-03-04T05:06:07+00:00  app started; ads are paused",
                "2026-03-04T05:06:07+00:00  no saved Keychain session; sign in once to save "
                "this development app"}));
  // A usable record is not set aside.
  EXPECT_FALSE(std::filesystem::exists(folder / "production-preferences.unusable.json"));
  EXPECT_TRUE((*state)->last_shown.lock()->present);
}

TEST_F(StartUp, TheGateComesFromTheReportedVersion) {
  // One patch below the 15.7.9 baseline.
  system->set_os_version(system::OsVersion{15, 7, 8});
  auto state = start();
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)->macos_gate.status, shell::GateStatus::below_minimum);
  EXPECT_EQ((*state)->macos_gate.required, (shell::OsVersion{15, 7, 9}));
}

TEST_F(StartUp, AFailedFirstWriteOfTheRecordFailsSetUp) {
  // A folder at the record's temporary name makes the first record write fail, and with it the
  // whole set-up.
  std::filesystem::create_directories(folder / "production-preferences.tmp");
  auto state = start();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "The operation could not be completed.");
}

TEST(DataFolder, IsMadePrivateAndMustBeAFolder) {
  testing_support::TempDir dir;
  std::filesystem::create_directory(dir.path() / "open");
  // An existing folder open to everyone is narrowed to 0700 rather than refused.
  std::filesystem::permissions(dir.path() / "open", std::filesystem::perms::all);
  ASSERT_TRUE(create_data_folder(dir.path() / "open"));
  EXPECT_EQ(mode_of(dir.path() / "open"), 0700u);

  // A regular file, not a folder, at this path.
  std::ofstream(dir.path() / "file") << "x";
TEST_F(StartUp, AnUnusableRecordIsKeptAsideAndReplacedWithAFreshOne) {
  const auto record_path = folder / "production-preferences.json";
  const auto kept_path = folder / "production-preferences.unusable.json";
  const std::string kept_line =
      "saved record unusable; kept as production-preferences.unusable.json and started afresh";
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: a folder in the record's place, which cannot be read
  };
  const Case cases[] = {
      {"an unknown key in the preferences",
       R"({"device_id":"kept-id","account_id":"account-1","preferences":{"colour":"red"}})"},
      {"a wrong type", R"({"device_id":"kept-id","account_id":7,"preferences":{}})"},
      {"a file that cannot be read", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so no kept copy from an earlier case remains.
    std::filesystem::remove_all(folder);
    create_data_folder(folder).value();
    if (c.text) {
      std::ofstream(record_path) << *c.text;
    } else {
      // A folder with content at the record's path cannot be read as a record.
      std::filesystem::create_directories(record_path / "inside");
    }

    auto state = start();
    ASSERT_TRUE(state) << state.error();
    auto record = shell::read_saved_record_file(record_path);
    ASSERT_TRUE(record) << "a fresh record in its place";
    // The fresh record has a new device id and no account, not the identity from the unusable one.
    EXPECT_NE(record->device_id, "kept-id");
    EXPECT_EQ(record->account_id, std::nullopt);
    // The kept copy is owner-only, even when what was moved is a folder.
    EXPECT_EQ(mode_of(kept_path), 0600u);
    if (c.text) {
      EXPECT_EQ(read_file(kept_path), *c.text);
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(kept_path));
    }
    const auto lines = (*state)->log.lines();
    // Three lines, the last being the one that names the kept copy.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "2026-03-04T05:06:07+00:00  " + kept_line);
  }

  // One copy is kept: the next unusable record takes the place of the last.
  std::filesystem::remove_all(kept_path);
  // An older kept copy is overwritten by the next unusable record.
  std::ofstream(kept_path) << "an older one";
  std::ofstream(record_path) << "not json";
  ASSERT_TRUE(start());
  EXPECT_EQ(read_file(kept_path), "not json");

  // Where it cannot be kept, the log says that it was replaced all the same.
  std::filesystem::remove_all(kept_path);
  // A folder with content at the kept name blocks the set-aside.
  std::filesystem::create_directories(kept_path / "in the way");
  std::ofstream(record_path) << "not json";
  auto state = start();
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)->log.lines().back(),
            "2026-03-04T05:06:07+00:00  saved record unusable and could not be kept aside; "
            "started afresh");
  // A fresh record is written all the same.
  EXPECT_TRUE(shell::read_saved_record_file(record_path));
}

  // Neither a file nor a path below a file can become the data folder.
  EXPECT_FALSE(create_data_folder(dir.path() / "file"));
  EXPECT_FALSE(create_data_folder(dir.path() / "file" / "below"));
}

}  // namespace
}  // namespace orvane::desktop
