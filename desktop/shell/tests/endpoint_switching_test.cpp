// Endpoint switching of a developer build: the endpoints a start chooses, and
// developer_environment_set through the command table against the stand-in backend, with the
// Keychain in memory and exit and restart recorded by the headless application.
#include "desktop/shell/endpoint_switching.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "desktop/account/sign_out.h"
#include "desktop/account/tests/command_fixture.h"
#include "desktop/shell/app_commands.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

using testing_support::read_file;

// The two configurations differ in base URL, key and extra roots, so the three field checks in the
// first test show which one a choice carried.
const http::BackendConfig kDevelopment{"https://127.0.0.1:54321", "dev-key", "roots"};
const http::BackendConfig kProduction{"https://project.supabase.co", "live-key", ""};

// Writes the text exactly as given, with no newline added, so a case such as "production\n" keeps
// its one trailing byte.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Production is chosen only when the file holds exactly "production" and the production endpoints
// count as configured. Configured needs a base URL, a key and a base URL other than development's,
// and it is reported whatever the file says.
TEST(DeveloperEndpoints, ProductionOnlyWhenChosenExactlyAndCarriedApart) {
  // Same base URL as development but its own key: this still counts as not configured, so
  // "production" in the file falls back to development.
  const http::BackendConfig same_as_development{kDevelopment.base_url, "live-key", ""};
  const struct {
    const char* name;
    std::optional<std::string> chosen;  // the data folder's file, absent when none
    http::BackendConfig production;
    bool production_expected;
    // Expected production_configured; it is true for the development and unchosen cases too, since
    // it depends only on the production endpoints.
    bool configured;
  } cases[] = {
      {"nothing chosen yet", std::nullopt, kProduction, false, true},
      {"production", "production", kProduction, true, true},
      {"development", "development", kProduction, false, true},
      {"production with a line break", "production\n", kProduction, false, true},
      {"in capitals", "Production", kProduction, false, true},
      {"no production endpoints", "production", {}, false, false},
      {"production without a key", "production", {kProduction.base_url, "", ""}, false, false},
      {"the development backend again", "production", same_as_development, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir folder;
    // With no chosen value no file is written, as on a first start, and the choice falls back to
    // development.
    if (c.chosen) write_text(folder.path() / kDeveloperEnvironmentFileName, *c.chosen);
    EndpointChoice choice = choose_developer_endpoints(folder.path(), kDevelopment, c.production);
    EXPECT_TRUE(choice.developer_build);
    EXPECT_EQ(choice.production_configured, c.configured);
    EXPECT_EQ(choice.environment, c.production_expected ? "production" : "development");
    // The backend carried must be the production configuration only when production was chosen,
    // and the development one otherwise, field for field.
    const http::BackendConfig& expected = c.production_expected ? c.production : kDevelopment;
    EXPECT_EQ(choice.backend.base_url, expected.base_url);
    EXPECT_EQ(choice.backend.publishable_key, expected.publishable_key);
    EXPECT_EQ(choice.backend.extra_roots_pem, expected.extra_roots_pem);
  }
}

// Sets the supervision variable (or removes it) for one test and puts it back after.
class SupervisedVariable {
 public:
  // Keeps the earlier value, if any, before replacing it, so the destructor can put it back.
  explicit SupervisedVariable(std::optional<std::string> value) {
    if (const char* old = std::getenv(kSupervisedVariable)) before_ = old;
    set(value);
  }
  ~SupervisedVariable() { set(before_); }

 private:
  static void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(kSupervisedVariable, value->c_str(), 1);
    } else {
      ::unsetenv(kSupervisedVariable);
    }
  }
  std::optional<std::string> before_;
};

class EndpointSwitchingTest : public account::testing::AccountCommandTest {
 protected:
  void SetUp() override {
    AccountCommandTest::SetUp();
    // Registers the app commands on the fixture's table; the assertion stops the test if
    // registration fails.
    ASSERT_TRUE(register_app_commands(table_, "0.1.6", switch_endpoints));
  }
  void TearDown() override {
    // A background revocation pass must not outlive the fixture's clock.
    if (state_) {
      // A test that never built state_ skips the wait.
      EXPECT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
    }
    AccountCommandTest::TearDown();
  }

  CommandResult switch_to(const std::string& environment) {
    return call("developer_environment_set", {{"environment", environment}});
  }
  std::filesystem::path choice_path() const {
    return folder_.path() / kDeveloperEnvironmentFileName;
  }
  bool signed_in() { return cache().session.has_value() && keychain_session().has_value(); }
  bool ended() { return app_->exit_status().has_value() || app_->restarted(); }
};

TEST_F(EndpointSwitchingTest, SignsOutReplacesTheChoiceAndExitsUnderSupervision) {
  // With the variable at exactly "1", the switch ends in an exit with a status rather than a
  // restart.
  SupervisedVariable supervised("1");
  sign_in();
  write_text(choice_path(), "development");
  // A second name for the old file: a rename leaves it whole, a rewrite in place would not.
  const std::filesystem::path old_name = folder_.path() / "old-choice";
  std::filesystem::create_hard_link(choice_path(), old_name);

  EXPECT_EQ(switch_to("production"), CommandResult(nlohmann::json(nullptr)));
  EXPECT_FALSE(cache().session);
  EXPECT_FALSE(keychain_session());
  // The sign-out also reaches the backend's logout route, and the test waits until the log shows
  // its reply.
  EXPECT_TRUE(run_until_logged(test_backend::kLogoutRoute, "replied"));
  EXPECT_EQ(read_file(choice_path()), "production");
  EXPECT_EQ(read_file(old_name), "development");
  // The temporary file used for the write is gone once it has taken the choice file's name.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "developer-environment.tmp"));
  struct stat info {};
  ASSERT_EQ(::stat(choice_path().c_str(), &info), 0);
  // Only the owner may read or write the new choice file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Under supervision the app exits with kSupervisedRestartStatus and does not restart itself.
  EXPECT_EQ(app_->exit_status(), kSupervisedRestartStatus);
  EXPECT_FALSE(app_->restarted());
}

// Any value other than exactly "1" counts as unsupervised: unset, empty, "0", "1 " with a trailing
// space and "true" each lead to a restart with no exit status.
TEST_F(EndpointSwitchingTest, RestartsUnlessTheVariableIsExactlyOne) {
  for (std::optional<std::string> value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("0"), std::optional<std::string>("1 "),
        std::optional<std::string>("true")}) {
    SCOPED_TRACE(value.value_or("(unset)"));
    // A new app for each value, so a restart recorded in the previous iteration does not count.
    app_ = std::make_shared<shell::testing::HeadlessApp>();
    SupervisedVariable supervised(value);
    build_state(std::nullopt);
    EXPECT_EQ(switch_to("development"), CommandResult(nlohmann::json(nullptr)));
    EXPECT_EQ(read_file(choice_path()), "development");
    EXPECT_TRUE(app_->restarted());
    EXPECT_FALSE(app_->exit_status());
  }
}

TEST_F(EndpointSwitchingTest, AFailedSignOutOrWriteEndsNothing) {
  SupervisedVariable supervised("1");
  sign_in();
  keychain_->fail_removals(secrets::Status::unavailable);
  EXPECT_EQ(switch_to("production"),
            CommandResult(std::unexpected(std::string(account::kKeychainNotCleared))));
  // The sign-out comes before the write, so its Keychain failure leaves no choice file and the app
  // running.
  EXPECT_FALSE(std::filesystem::exists(choice_path()));
  EXPECT_FALSE(ended());

  keychain_->fail_removals(std::nullopt);
  // A folder at the temporary file's name makes the write fail after the sign-out has succeeded.
  std::filesystem::create_directory(folder_.path() / "developer-environment.tmp");
  EXPECT_EQ(switch_to("production"), CommandResult(std::unexpected(std::string(kGenericFailure))));
  EXPECT_FALSE(cache().session);  // the sign-out stands
  EXPECT_FALSE(std::filesystem::exists(choice_path()));
  EXPECT_FALSE(ended());
}

TEST_F(EndpointSwitchingTest, AnUntrustedCallerChangesNothing) {
  SupervisedVariable supervised("1");
  sign_in();
  // Calls from this page are refused before any sign-out or write.
  url_ = "https://example.com/";
  EXPECT_EQ(switch_to("production"),
            CommandResult(std::unexpected(std::string("Untrusted window."))));
  EXPECT_TRUE(signed_in());
  EXPECT_FALSE(std::filesystem::exists(choice_path()));
  EXPECT_FALSE(ended());
}

}  // namespace
}  // namespace orvane::shell
