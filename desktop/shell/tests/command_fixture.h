// A headless application state managed in a state registry, a command table, and calls made
// as the shell makes them, from a web view whose URL the test sets. Tasks run on the test's
// io_context, main-thread closures on the headless dispatcher; both are pumped on the test's
// thread until the call is answered.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/manual_clock.h"
#include "platform/shell/command_table.h"
#include "platform/shell/state_registry.h"
#include "testing/support/temp_dir.h"

namespace orvane::shell {

inline constexpr const char* kTrustedUrl = "orvane://localhost/index.html";

class CommandFixture : public ::testing::Test {
 protected:
  // Builds the state from the headless defaults after `change`, and manages it.
  AppState& build_state(const std::function<void(AppStateInit&)>& change = {}) {
    AppStateInit init =
        testing::headless_state_init(app, clock, tasks.get_executor(), folder.path());
    if (change) change(init);
    state = std::make_shared<AppState>(std::move(init));
    registry->manage(state);
    return *state;
  }

  // Hands the call to the table. Empty when the table declined it.
  std::optional<CommandResult> dispatch(const std::string& name,
                                        nlohmann::json args = nlohmann::json::object(),
                                        const std::string& label = "main") {
    auto answers = std::make_shared<std::vector<CommandResult>>();
    CommandCall call(
        name, std::move(args), label, view(), registry,
        CommandReply([answers](CommandResult r) { answers->push_back(std::move(r)); }));
    if (!table.dispatch(call)) return std::nullopt;
    for (int round = 0; answers->empty() && round < 100; ++round) {
      tasks.poll();
      tasks.restart();
      app->dispatcher.run_pending();
    }
    EXPECT_EQ(answers->size(), 1u) << name;
    if (answers->empty()) return std::nullopt;
    return answers->front();
  }

  WebViewRef view() {
    return WebViewRef::without_page([this] {
      ++url_reads;
      return url;
    });
  }

  asio::io_context tasks;
  runtime::ManualClock clock{tasks};
  std::shared_ptr<testing::HeadlessApp> app = std::make_shared<testing::HeadlessApp>();
  testing_support::TempDir folder;
  std::shared_ptr<StateRegistry> registry = std::make_shared<StateRegistry>();
  std::shared_ptr<AppState> state;
  CommandTable table;
  std::optional<std::string> url = kTrustedUrl;  // what the calling view shows
  int url_reads = 0;
};

}  // namespace orvane::shell
