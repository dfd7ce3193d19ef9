// The application handle over the running web-view shell. Everything but main() reaches the
// shell through its main-thread dispatcher, so a handle that outlives the loop (held by a task
// that is still being torn down) only finds the dispatcher closed, never a freed application.
#pragma once

#include <memory>

#include "desktop/shell/app_handle.h"
#include "platform/shell/application.h"

namespace orvane::desktop {

inline constexpr std::string_view kMainWindowLabel = "main";

class ShellAppHandle final : public shell::AppHandle {
 public:
  explicit ShellAppHandle(shell::Application& app);

  runtime::MainDispatcher& main() override { return *dispatcher_; }
  bool emit_to_main(std::string_view event, nlohmann::json payload) override;
  void emit_lasting_to_main(std::string_view event, nlohmann::json payload) override;
  bool reveal_main_window() override;
  bool exit(int status) override;
  void restart() override;

 private:
  shell::Application& app_;
  std::shared_ptr<shell::GlibMainDispatcher> dispatcher_;
};

}  // namespace orvane::desktop
