#include "desktop/shell/command_bridge.h"

#include <gtest/gtest.h>

#include <set>

#include "desktop/shell/tests/command_fixture.h"

namespace orvane::shell {
namespace {

struct VerifyArgs {
  std::string factor_id;
  std::string code;
};

std::expected<VerifyArgs, std::string> decode_verify(const CommandCall& call) {
  auto factor = call.text_arg("factorId");
  if (!factor) return std::unexpected(factor.error());
  auto code = call.text_arg("code");
  if (!code) return std::unexpected(code.error());
  return VerifyArgs{*factor, *code};
}

// One command of each kind whose work only counts that it ran.
class BridgeTest : public CommandFixture {
 protected:
  void SetUp() override {
    build_state();
    ASSERT_TRUE(add_command_at_once(table, "diagnostics_get", no_arguments,
                                    [this](AppState&, NoArguments) -> CommandResult {
                                      ++at_once_runs;
                                      return 7;
                                    }));
    ASSERT_TRUE(add_task_command(
        table, "mfa_verify", decode_verify,
        [this](std::shared_ptr<AppState>, VerifyArgs args) -> asio::awaitable<CommandResult> {
          ++task_runs;
          co_return nlohmann::json{{"code", args.code}, {"factor", args.factor_id}};
        }));
  }

  int at_once_runs = 0;
  int task_runs = 0;
};

const nlohmann::json kVerifyArgs = {{"factorId", "f"}, {"code", "123456"}};

TEST_F(BridgeTest, TrustCheckTable) {
  const std::string untrusted(kUntrustedWindow);
  const std::string failed(kGenericFailure);
  struct Case {
    const char* label;
    std::optional<std::string> url;
    std::string error;  // empty: trusted
    bool url_read;
  };
  const Case cases[] = {
      {"main", kTrustedUrl, "", true},
      {"main", "orvane://localhost/index.html?tab=Reports#top", "", true},
      {"Main", kTrustedUrl, untrusted, false},  // the label is checked before asking for the URL
      {"main ", kTrustedUrl, untrusted, false},
      {"main", std::nullopt, failed, true},  // the view shows nothing or is gone
      {"main", "not a url", failed, true},
      {"main", "orvane://user:secret@localhost/", untrusted, true},
      {"main", "orvane://user@localhost/", untrusted, true},
      {"main", "orvane://localhost:8080/", untrusted, true},
      {"main", "https://localhost/", untrusted, true},
      {"main", "http://orvane.localhost/", untrusted, true},
      {"main", "orvane://LOCALHOST/", untrusted, true},
      {"main", "orvane://localhost.evil/", untrusted, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.label) + " " + c.url.value_or("(no URL)");
    url = c.url;
    for (const char* command : {"diagnostics_get", "mfa_verify"}) {
      const int reads = url_reads;
      const int runs = at_once_runs + task_runs;
      auto answer = dispatch(command, kVerifyArgs, c.label);
      ASSERT_TRUE(answer) << what;
      if (c.error.empty()) {
        EXPECT_TRUE(answer->has_value()) << what << " " << command;
        EXPECT_EQ(at_once_runs + task_runs, runs + 1) << what << " " << command;
      } else {
        EXPECT_EQ(answer->error(), c.error) << what << " " << command;
        EXPECT_EQ(at_once_runs + task_runs, runs) << what << " " << command;
      }
      EXPECT_EQ(url_reads, reads + (c.url_read ? 1 : 0)) << what << " " << command;
    }
  }
}

TEST_F(BridgeTest, ArgumentErrorComesFirstEvenForAnUntrustedCaller) {
  url = "https://evil.example/";
  auto answer = dispatch("mfa_verify", {{"factorId", "f"}, {"code", 123456}}, "Main");
  EXPECT_EQ(answer->error(),
            "Invalid argument \"code\" for command \"mfa_verify\": expected a string.");
  answer = dispatch("mfa_verify", {{"code", "123456"}});
  EXPECT_EQ(answer->error(),
            "Invalid argument \"factorId\" for command \"mfa_verify\": expected a string.");
  EXPECT_EQ(url_reads, 0);  // nothing else ran: not even the caller check
  EXPECT_EQ(task_runs, 0);

  answer = dispatch("mfa_verify", kVerifyArgs);
  EXPECT_EQ(answer->error(), kUntrustedWindow);
  EXPECT_EQ(task_runs, 0);
}

TEST_F(BridgeTest, AtOnceAnswersBeforeTheDispatcherReturnsAndTasksAskTheMainThread) {
  auto answers = std::make_shared<std::vector<CommandResult>>();
  auto make = [&](std::string name, nlohmann::json args) {
    return CommandCall(std::move(name), std::move(args), "main", view(), registry,
                       CommandReply([answers](CommandResult r) { answers->push_back(r); }));
  };
  CommandCall at_once = make("diagnostics_get", nlohmann::json::object());
  ASSERT_TRUE(table.dispatch(at_once));
  ASSERT_EQ(answers->size(), 1u);
  EXPECT_EQ(app->dispatcher.pending(), 0u);
  EXPECT_EQ(url_reads, 1);  // read directly

  CommandCall task = make("mfa_verify", kVerifyArgs);
  ASSERT_TRUE(table.dispatch(task));
  EXPECT_EQ(answers->size(), 1u);  // handed to a task, not run here
  tasks.poll();
  tasks.restart();
  EXPECT_EQ(app->dispatcher.pending(), 1u);  // the URL question, waiting for the main thread
  EXPECT_EQ(url_reads, 1);
  app->dispatcher.run_pending();
  EXPECT_EQ(url_reads, 2);
  tasks.poll();
  ASSERT_EQ(answers->size(), 2u);
  EXPECT_EQ(answers->back()->dump(), R"({"code":"123456","factor":"f"})");
}

TEST_F(BridgeTest, AUrlQuestionTheMainThreadDropsAnswersTheGenericFailure) {
  auto answers = std::make_shared<std::vector<CommandResult>>();
  CommandCall call("mfa_verify", kVerifyArgs, "main", view(), registry,
                   CommandReply([answers](CommandResult r) { answers->push_back(r); }));
  ASSERT_TRUE(table.dispatch(call));
  tasks.poll();
  tasks.restart();
  EXPECT_EQ(app->dispatcher.drop_pending(), 1u);
  tasks.poll();
  ASSERT_EQ(answers->size(), 1u);
  EXPECT_EQ(answers->front().error(), kGenericFailure);
  EXPECT_EQ(task_runs, 0);
}

TEST_F(BridgeTest, ATaskThatNeverRunsStillAnswersOnce) {
  auto answers = std::make_shared<std::vector<CommandResult>>();
  {
    asio::io_context gone;
    AppStateInit init =
        testing::headless_state_init(app, clock, gone.get_executor(), folder.path());
    auto other = std::make_shared<StateRegistry>();
    other->manage(std::make_shared<AppState>(std::move(init)));
    CommandCall call("mfa_verify", kVerifyArgs, "main", view(), other,
                     CommandReply([answers](CommandResult r) { answers->push_back(r); }));
    ASSERT_TRUE(table.dispatch(call));
    EXPECT_TRUE(answers->empty());
  }  // the context ends with the task unrun
  ASSERT_EQ(answers->size(), 1u);
  EXPECT_EQ(answers->front().error(), kGenericFailure);
}

TEST_F(BridgeTest, WithoutStateTheShellsErrorAnswersAndNothingRuns) {
  registry = std::make_shared<StateRegistry>();
  EXPECT_EQ(dispatch("diagnostics_get")->error(), missing_state_error("diagnostics_get"));
  EXPECT_EQ(dispatch("mfa_verify", kVerifyArgs)->error(), missing_state_error("mfa_verify"));
  EXPECT_EQ(url_reads, 0);
  EXPECT_EQ(at_once_runs + task_runs, 0);
}

TEST(CommandNamesTest, TwentyFiveDistinctNamesFourAnsweredAtOnce) {
  std::set<std::string_view> names;
  int at_once = 0;
  for (const CommandName& command : kCommandNames) {
    names.insert(command.name);
    if (command.answered == Answered::at_once) ++at_once;
  }
  EXPECT_EQ(names.size(), 25u);
  EXPECT_EQ(at_once, 4);
  EXPECT_EQ(command_answered("app_info"), Answered::at_once);
  EXPECT_EQ(command_answered("api_call"), Answered::task);
  for (const char* near : {"App_info", "app_infO", "app_inf", "app_info ", "appinfo", "api-call"}) {
    EXPECT_EQ(command_answered(near), std::nullopt) << near;
  }
}

TEST(CommandNamesTest, OnlyListedNamesRegisterAndOnlyInTheirWay) {
  CommandTable table;
  auto at_once = [](AppState&, NoArguments) -> CommandResult { return nullptr; };
  auto task = [](std::shared_ptr<AppState>, NoArguments) -> asio::awaitable<CommandResult> {
    co_return nullptr;
  };
  EXPECT_FALSE(add_command_at_once(table, "App_info", no_arguments, at_once));
  EXPECT_FALSE(add_command_at_once(table, "api_call", no_arguments, at_once));
  EXPECT_FALSE(add_task_command(table, "app_info", no_arguments, task));
  EXPECT_FALSE(add_task_command(table, "plugin:event|listen", no_arguments, task));
  EXPECT_TRUE(add_command_at_once(table, "app_info", no_arguments, at_once));
  EXPECT_FALSE(add_command_at_once(table, "app_info", no_arguments, at_once));
  EXPECT_TRUE(add_task_command(table, "sign_out", no_arguments, task));
}

}  // namespace
}  // namespace orvane::shell
