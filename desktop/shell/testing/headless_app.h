// An application handle and state for tests: a headless main-thread dispatcher, the events
// sent to window "main" recorded (the lasting ones apart), exit and restart recorded instead of
// carried out, and window "main" there unless the test takes it away.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/shell/app_state.h"
#include "platform/runtime/headless_dispatcher.h"

namespace orvane::shell::testing {

class HeadlessApp final : public AppHandle {
 public:
  runtime::MainDispatcher& main() override { return dispatcher; }
  bool emit_to_main(std::string_view event, nlohmann::json payload) override;
  void emit_lasting_to_main(std::string_view event, nlohmann::json payload) override;
  bool reveal_main_window() override;
  bool exit(int status) override;
  void restart() override;

  std::vector<std::pair<std::string, nlohmann::json>> events();
  // The events so far, forgotten here: for runs long enough that keeping them all would count.
  std::vector<std::pair<std::string, nlohmann::json>> take_events();
  std::vector<std::pair<std::string, nlohmann::json>> lasting_events();
  std::optional<int> exit_status();
  int reveals();
  bool restarted();

  // Built on the thread that is "main" for the test; pump it with run_pending().
  runtime::HeadlessDispatcher dispatcher;
  bool emit_fails = false;
  bool main_window_missing = false;
  bool exit_refused = false;  // as by a loop that has ended

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
  std::vector<std::pair<std::string, nlohmann::json>> lasting_events_;
  std::optional<int> exit_status_;
  int reveals_ = 0;
  bool restarted_ = false;
};

// The defaults a test starts from; change what the test is about before building the state.
AppStateInit headless_state_init(std::shared_ptr<HeadlessApp> app, runtime::Clock& clock,
                                 asio::any_io_executor executor,
                                 const std::filesystem::path& data_folder);

}  // namespace orvane::shell::testing
