/*
 * Drives account commands the way the shell does. Each call is dispatched through the table that
 * SetUp fills. It gets a new state registry holding the fixture's state and a reply that appends
 * every answer to a shared list. answer_of then runs the loop until that list has an answer.
 */
#include "desktop/account/tests/command_fixture.h"

#include <utility>

#include "desktop/account/account_commands.h"
#include "platform/shell/state_registry.h"

namespace orvane::account::testing {

void AccountCommandTest::SetUp() {
  AccountTest::SetUp();
  // Every later call goes through this table, so registration has to succeed before any test body
  // runs.
  ASSERT_TRUE(register_account_commands(table_));
}

std::shared_ptr<std::vector<shell::CommandResult>> AccountCommandTest::start_call(
    const std::string& name, nlohmann::json args) {
  auto registry = std::make_shared<shell::StateRegistry>();
  registry->manage(state_);
  // The list is shared with the reply, so answers that arrive after start_call has returned still
  // land in it.
  auto answers = std::make_shared<std::vector<shell::CommandResult>>();
  auto view = shell::WebViewRef::without_page([this] { return url_; });
  shell::CommandCall call(
      name, std::move(args), "main", view, registry,
      shell::CommandReply([answers](shell::CommandResult r) { answers->push_back(std::move(r)); }));
  EXPECT_TRUE(table_.dispatch(call)) << name;
  return answers;
}

shell::CommandResult AccountCommandTest::answer_of(
    const std::shared_ptr<std::vector<shell::CommandResult>>& answers) {
  EXPECT_TRUE(run_until([&] { return !answers->empty(); })) << "no answer";
  EXPECT_EQ(answers->size(), 1u);
  if (answers->empty()) return std::unexpected(std::string("no answer"));
  return answers->front();
}

shell::CommandResult AccountCommandTest::call(const std::string& name, nlohmann::json args) {
  return answer_of(start_call(name, std::move(args)));
}

}  // namespace orvane::account::testing
