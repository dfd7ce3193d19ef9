// The account tests that go through the workspace commands: the account commands registered
// in a table, and calls made as the shell makes them from a page at `url_`.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/account/tests/account_fixture.h"
#include "platform/shell/command_table.h"

namespace orvane::account::testing {

class AccountCommandTest : public AccountTest {
 protected:
  void SetUp() override;

  // Starts the call; its answers arrive in the returned list.
  std::shared_ptr<std::vector<shell::CommandResult>> start_call(
      const std::string& name, nlohmann::json args = nlohmann::json::object());
  // The one answer, once it has come.
  shell::CommandResult answer_of(const std::shared_ptr<std::vector<shell::CommandResult>>& answers);
  shell::CommandResult call(const std::string& name,
                            nlohmann::json args = nlohmann::json::object());

  shell::CommandTable table_;
  std::optional<std::string> url_ = "orvane://localhost/index.html";
};

// A command's failure answer with this text.
inline shell::CommandResult failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace orvane::account::testing
