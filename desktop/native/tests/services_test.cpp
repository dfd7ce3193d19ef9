/*
 * Exercises the native services that sit beside the ads: saving an account export through a save
 * panel, opening URLs, activating the application and reading the OS version. The export tests
 * work in a fresh temporary folder and set what the faked save panel will answer.
 * ov_save_account_export gives 1 when it writes, 0 when the panel is cancelled and -1 when writing
 * fails. The tests check that the chosen file is replaced whole with owner-only permissions, and
 * that nothing else in the folder is created, followed or moved.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/native/tests/native_fixture.h"

namespace orvane::native {
namespace {

namespace fs = std::filesystem;

class AccountExportTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    // mkdtemp replaces the X's in place with a unique name and creates the folder, so each test
    // writes somewhere no other run uses.
    char pattern[] = "/tmp/orvane-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    destination = folder / "orvane-account.json";
    init();
  }
  // Removes the temporary folder and everything the test wrote in it.
  void TearDown() override { fs::remove_all(folder); }

  std::int32_t save(const std::string& text) {
    // The export is passed as raw bytes and a length, with no terminating zero.
    return ov_save_account_export(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The names in the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorting by byte value keeps the expected lists fixed, whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
  fs::path destination;
};

TEST_F(AccountExportTest, CancelAnswersZeroAndWritesNothing) {
  // With no save choice set, the panel answers as cancelled.
  EXPECT_EQ(save("{}"), 0);
  ASSERT_EQ(surface->save_panels().size(), 1u);
  const surface::SavePanel& panel = surface->save_panels()[0];
  EXPECT_EQ(panel.title, "Save account records");
  EXPECT_EQ(panel.proposed_name, "orvane-account.json");
  ASSERT_EQ(panel.allowed_types.size(), 1u);
  EXPECT_EQ(panel.allowed_types[0].mime_type, "application/json");
  EXPECT_TRUE(panel.can_create_folders);
  // Cancelling leaves the folder empty.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(AccountExportTest, SavingReplacesAnExistingFileWhole) {
  // The existing file is larger than the new text, so any leftover tail would show in the contents
  // check.
  write(destination, std::string(4096, 'x'));
  surface->set_save_choice(destination);
  EXPECT_EQ(save("{\"format\":\"orvane-account-v1\"}"), 1);
  EXPECT_EQ(contents(destination), "{\"format\":\"orvane-account-v1\"}");
  // Only owner read and write remain, whatever the old file had.
  EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(entries(), std::vector<std::string>{"orvane-account.json"}) << "no temporary file left";
}

// The file system takes names of up to 255 bytes, and so does the save panel: the temporary
// file's name must not grow with the chosen one.
TEST_F(AccountExportTest, ANameAsLongAsTheFileSystemAllowsIsSavedAndReplaced) {
  struct Case {
    std::size_t bytes;
    bool existing;
  };
  // Each name is padded with 'r's so that, with ".json", it is the given number of bytes. 255 is
  // the limit itself, tried once on a fresh name and once over an existing file.
  const Case cases[] = {{235, false}, {251, false}, {255, false}, {255, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) +
                 (c.existing ? " bytes, over an existing file" : " bytes"));
    // Empties the folder between cases so each listing holds only this case's file.
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    const std::string name = std::string(c.bytes - 5, 'r') + ".json";
    if (c.existing) write(folder / name, "previous records");
    surface->set_save_choice(folder / name);
    EXPECT_EQ(save("{\"format\":\"orvane-account-v1\"}"), 1);
    EXPECT_EQ(contents(folder / name), "{\"format\":\"orvane-account-v1\"}");
    EXPECT_EQ(entries(), std::vector<std::string>{name}) << "no temporary file left";
  }
}

TEST_F(AccountExportTest, AFailedWriteAnswersMinusOneAndLeavesTheFolderUnchanged) {
  // A folder at the chosen name cannot be replaced by a file.
  fs::create_directory(destination);
  // The file inside proves the folder was left as it was.
  write(destination / "inside", "previous");
  surface->set_save_choice(destination);
  EXPECT_EQ(save("new"), -1);
  EXPECT_EQ(contents(destination / "inside"), "previous");
  EXPECT_EQ(entries(), std::vector<std::string>{"orvane-account.json"}) << "no temporary file left";

  // A parent folder that does not exist also fails with -1.
  surface->set_save_choice(folder / "missing" / "orvane-account.json");
  EXPECT_EQ(save("new"), -1);
}

// Only the chosen file is replaced: whatever stands beside it is neither opened, nor followed,
// nor moved.
TEST_F(AccountExportTest, AFileBesideTheChosenOneIsLeftAlone) {
  const fs::path beside = folder / "orvane-account.json.tmp";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::function<void()> check;
  };
  // Three kinds of entry are planted at the destination's name with ".tmp" appended: a plain file,
  // a link to another file, and a FIFO made with owner-only mode. Each must survive the save
  // unchanged.
  const Case cases[] = {
      {"a file", [&] { write(beside, "someone's notes"); },
       [&] { EXPECT_EQ(contents(beside), "someone's notes"); }},
      {"a link",
       [&] {
         write(folder / "elsewhere", "untouched");
         fs::create_symlink(folder / "elsewhere", beside);
       },
       [&] {
         EXPECT_TRUE(fs::is_symlink(beside));
         EXPECT_EQ(contents(folder / "elsewhere"), "untouched");
       }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(beside.c_str(), 0600), 0); },
       [&] { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(beside))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    c.plant();
    surface->set_save_choice(destination);
    EXPECT_EQ(save("{}"), 1);
    EXPECT_EQ(contents(destination), "{}");
    c.check();
    std::vector<std::string> expected{"orvane-account.json", "orvane-account.json.tmp"};
    // "elsewhere" sorts before the other two names, so it goes first.
    if (fs::exists(folder / "elsewhere")) expected.insert(expected.begin(), "elsewhere");
    EXPECT_EQ(entries(), expected);
  }
}

TEST_F(AccountExportTest, ANameWithoutJsonGetsItAndAFileOfThatNameIsAskedAboutInThePanel) {
  surface->set_save_choice(folder / "records");
  // "records" gets ".json" appended, and only that file is written.
  EXPECT_EQ(save("{}"), 1);
  EXPECT_EQ(contents(folder / "records.json"), "{}");
  EXPECT_EQ(entries(), std::vector<std::string>{"records.json"});

  // records.json exists now: the panel comes again with it proposed, and its own question
  // asks before the file is replaced.
  surface->set_save_choices({folder / "records", folder / "records.json"});
  EXPECT_EQ(save("[1]"), 1);
  // Panels accumulate across saves: one from the first save and two from this one. The third is
  // the panel shown again for the name that already exists.
  ASSERT_EQ(surface->save_panels().size(), 3u);
  const surface::SavePanel& again = surface->save_panels()[2];
  EXPECT_EQ(again.proposed_name, "records.json");
  EXPECT_EQ(again.folder, folder);
  EXPECT_EQ(contents(folder / "records.json"), "[1]");

  // Cancelled there: nothing is written.
  surface->set_save_choices({folder / "records", std::nullopt});
  // Cancelling the second panel answers 0 and keeps the file from before.
  EXPECT_EQ(save("[2]"), 0);
  EXPECT_EQ(contents(folder / "records.json"), "[1]");

  // A name with the extension, in any case, is kept as chosen.
  surface->set_save_choice(folder / "Records.JSON");
  EXPECT_EQ(save("[3]"), 1);
  // Byte order puts the upper-case 'R' before 'r', and both files exist side by side.
  EXPECT_EQ(entries(), (std::vector<std::string>{"Records.JSON", "records.json"}));
}

using SystemServicesTest = NativeTest;

TEST_F(SystemServicesTest, OpenPassesTheUrlAndTheDesktopsAnswer) {
  init();
  EXPECT_TRUE(ov_open("https://checkout.stripe.com/c/pay/x"));
  surface->set_open_answer(false);
  EXPECT_FALSE(ov_open("https://example.com/"));
  // A null URL is refused and, as the list below shows, never passed on.
  EXPECT_FALSE(ov_open(nullptr));
  EXPECT_EQ(surface->opened_urls(), (std::vector<std::string>{"https://checkout.stripe.com/c/pay/x",
                                                              "https://example.com/"}));
}

TEST_F(SystemServicesTest, ActivateBringsTheApplicationForward) {
  init();
  ov_activate_app();
  // Each activation is counted once.
  EXPECT_EQ(surface->activations(), 1);
}

TEST_F(SystemServicesTest, OsVersionGivesTheSystemsAnswerOrZerosWhenUnreadable) {
  init();
  // The outputs start at -7 so that a value left untouched can be seen.
  std::int32_t major = -7, minor = -7, patch = -7;
  ASSERT_TRUE(ov_os_version(&major, &minor, &patch));
  // Without an override, the answer matches what the system itself reports.
  EXPECT_EQ(system::OsVersion({major, minor, patch}), system::reported_os_version());

  system->set_os_version(system::OsVersion{13, 7, 1});
  ASSERT_TRUE(ov_os_version(&major, &minor, &patch));
  EXPECT_EQ(system::OsVersion({major, minor, patch}), (system::OsVersion{13, 7, 1}));

  major = minor = patch = -7;
  // A null output pointer in any position refuses the call, and none of the outputs is written.
  EXPECT_FALSE(ov_os_version(nullptr, &minor, &patch));
  EXPECT_FALSE(ov_os_version(&major, &minor, nullptr));
  EXPECT_EQ(system::OsVersion({major, minor, patch}), (system::OsVersion{-7, -7, -7}));

  // When the version cannot be read, the call still succeeds and gives zeros.
  system->set_os_version(std::nullopt);
  ASSERT_TRUE(ov_os_version(&major, &minor, &patch));
  EXPECT_EQ(system::OsVersion({major, minor, patch}), (system::OsVersion{0, 0, 0}));
}

}  // namespace
}  // namespace orvane::native
