#include "desktop/shell/testing/headless_app.h"

#include <utility>

namespace orvane::shell::testing {

bool HeadlessApp::emit_to_main(std::string_view event, nlohmann::json payload) {
  std::lock_guard lock(mutex_);
  if (emit_fails) return false;
  events_.emplace_back(std::string(event), std::move(payload));
  return true;
}

void HeadlessApp::emit_lasting_to_main(std::string_view event, nlohmann::json payload) {
  std::lock_guard lock(mutex_);
  lasting_events_.emplace_back(std::string(event), std::move(payload));
}

bool HeadlessApp::reveal_main_window() {
  std::lock_guard lock(mutex_);
  if (main_window_missing) return false;
  ++reveals_;
  return true;
}

bool HeadlessApp::exit(int status) {
  std::lock_guard lock(mutex_);
  if (exit_refused) return false;
  exit_status_ = status;
  return true;
}

void HeadlessApp::restart() {
  std::lock_guard lock(mutex_);
  restarted_ = true;
}

std::vector<std::pair<std::string, nlohmann::json>> HeadlessApp::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::pair<std::string, nlohmann::json>> HeadlessApp::take_events() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

std::vector<std::pair<std::string, nlohmann::json>> HeadlessApp::lasting_events() {
  std::lock_guard lock(mutex_);
  return lasting_events_;
}

std::optional<int> HeadlessApp::exit_status() {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

int HeadlessApp::reveals() {
  std::lock_guard lock(mutex_);
  return reveals_;
}

bool HeadlessApp::restarted() {
  std::lock_guard lock(mutex_);
  return restarted_;
}

AppStateInit headless_state_init(std::shared_ptr<HeadlessApp> app, runtime::Clock& clock,
                                 asio::any_io_executor executor,
                                 const std::filesystem::path& data_folder) {
  AppStateInit init;
  init.app = std::move(app);
  init.macos_gate = decide_macos_gate(true, OsVersion{26, 6, 2});
  init.backend_base = "https://127.0.0.1:1";
  init.publishable_key = "test-publishable-key";
  init.data_folder = data_folder;
  init.clock = &clock;
  init.executor = std::move(executor);
  init.saved.device_id = "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13";
  init.saved.preferences = core::default_preferences();
  return init;
}

}  // namespace orvane::shell::testing
