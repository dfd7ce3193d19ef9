#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/native/tests/native_fixture.h"

namespace orvane::native {
namespace {

namespace fs = std::filesystem;

class AccountExportTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    char pattern[] = "/tmp/orvane-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    destination = folder / "orvane-account.json";
    init();
  }
  void TearDown() override { fs::remove_all(folder); }

  std::int32_t save(const std::string& text) {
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

  fs::path folder;
  fs::path destination;
};

TEST_F(AccountExportTest, CancelAnswersZeroAndWritesNothing) {
  EXPECT_EQ(save("{}"), 0);
  ASSERT_EQ(surface->save_panels().size(), 1u);
  const surface::SavePanel& panel = surface->save_panels()[0];
  EXPECT_EQ(panel.title, "Save account records");
  EXPECT_EQ(panel.proposed_name, "orvane-account.json");
  ASSERT_EQ(panel.allowed_types.size(), 1u);
  EXPECT_EQ(panel.allowed_types[0].mime_type, "application/json");
  EXPECT_TRUE(panel.can_create_folders);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(AccountExportTest, SavingReplacesAnExistingFileWhole) {
  write(destination, std::string(4096, 'x'));
  surface->set_save_choice(destination);
  EXPECT_EQ(save("{\"format\":\"orvane-account-v1\"}"), 1);
  EXPECT_EQ(contents(destination), "{\"format\":\"orvane-account-v1\"}");
  EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(folder / "orvane-account.json.tmp"));
}

TEST_F(AccountExportTest, AFailedWriteAnswersMinusOneAndLeavesTheFileUnchanged) {
  write(destination, "previous");
  // The temporary file cannot be made where a folder stands.
  fs::create_directory(folder / "orvane-account.json.tmp");
  surface->set_save_choice(destination);
  EXPECT_EQ(save("new"), -1);
  EXPECT_EQ(contents(destination), "previous");
  EXPECT_TRUE(fs::is_directory(folder / "orvane-account.json.tmp"));

  surface->set_save_choice(folder / "missing" / "orvane-account.json");
  EXPECT_EQ(save("new"), -1);
}

TEST_F(AccountExportTest, ALinkAtTheTemporaryNameIsNotFollowed) {
  write(folder / "elsewhere", "untouched");
  fs::create_symlink(folder / "elsewhere", folder / "orvane-account.json.tmp");
  surface->set_save_choice(destination);
  EXPECT_EQ(save("new"), -1);
  EXPECT_EQ(contents(folder / "elsewhere"), "untouched");
  EXPECT_FALSE(fs::exists(destination));
}

using SystemServicesTest = NativeTest;

TEST_F(SystemServicesTest, OpenPassesTheUrlAndTheDesktopsAnswer) {
  init();
  EXPECT_TRUE(ov_open("https://checkout.stripe.com/c/pay/x"));
  surface->set_open_answer(false);
  EXPECT_FALSE(ov_open("https://example.com/"));
  EXPECT_FALSE(ov_open(nullptr));
  EXPECT_EQ(surface->opened_urls(), (std::vector<std::string>{"https://checkout.stripe.com/c/pay/x",
                                                              "https://example.com/"}));
}

TEST_F(SystemServicesTest, ActivateBringsTheApplicationForward) {
  init();
  ov_activate_app();
  EXPECT_EQ(surface->activations(), 1);
}

TEST_F(SystemServicesTest, OsVersionGivesTheSystemsAnswerOrZerosWhenUnreadable) {
  init();
  std::int32_t major = -7, minor = -7, patch = -7;
  ASSERT_TRUE(ov_os_version(&major, &minor, &patch));
  EXPECT_EQ(system::OsVersion({major, minor, patch}), system::reported_os_version());

  system->set_os_version(system::OsVersion{13, 7, 1});
  ASSERT_TRUE(ov_os_version(&major, &minor, &patch));
  EXPECT_EQ(system::OsVersion({major, minor, patch}), (system::OsVersion{13, 7, 1}));

  major = minor = patch = -7;
  EXPECT_FALSE(ov_os_version(nullptr, &minor, &patch));
  EXPECT_FALSE(ov_os_version(&major, &minor, nullptr));
  EXPECT_EQ(system::OsVersion({major, minor, patch}), (system::OsVersion{-7, -7, -7}));

  system->set_os_version(std::nullopt);
  ASSERT_TRUE(ov_os_version(&major, &minor, &patch));
  EXPECT_EQ(system::OsVersion({major, minor, patch}), (system::OsVersion{0, 0, 0}));
}

}  // namespace
}  // namespace orvane::native
