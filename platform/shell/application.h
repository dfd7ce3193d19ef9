#pragma once
// The web-view shell: GTK windows with WebKitGTK views, the application's own secure scheme
// serving its assets (orvane://localhost/), a persistent website-data store, the command bridge
// with its built-in event commands, events and channels to pages, the state registry, the
// main-thread dispatcher, and exit with a status or restart.

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shell/asset_response.h"
#include "platform/shell/command_table.h"
#include "platform/shell/main_dispatcher.h"
#include "platform/shell/state_registry.h"
#include "platform/shell/window.h"

namespace orvane::shell {

inline constexpr std::string_view kListenCommand = "plugin:event|listen";
inline constexpr std::string_view kUnlistenCommand = "plugin:event|unlisten";

// Which of the shell's own ("plugin:") commands which windows may call, and only while their
// view shows a URL that `origin` accepts. Everything not granted is refused.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> commands;
  std::function<bool(std::string_view url)> origin;
};

struct AppConfig {
  std::string scheme = "orvane";  // pages are served as <scheme>://localhost/<path>
  AssetResolver assets;
  Capability capability;
  std::filesystem::path website_data_directory;  // localStorage and the like survive here
  bool developer_extras = false;                 // the web inspector
  // Started for automation: the label of the window whose view a WebDriver session drives.
  // Empty, or a build without automation: nothing can attach (web_context.h).
  std::string automation_window;
};

using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;
using SetupHook = std::function<std::expected<void, std::string>(class Application&)>;

class Application {
 public:
  // Initialises GTK; one Application at a time.
  static std::expected<std::unique_ptr<Application>, std::string> create(AppConfig config, int argc,
                                                                         char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Registration, before run().
  CommandTable& commands() { return commands_; }
  void on_window_event(WindowEventHandler handler) { window_events_ = std::move(handler); }

  StateRegistry& state() { return *state_; }
  const std::shared_ptr<GlibMainDispatcher>& dispatcher() const { return dispatcher_; }
  const std::string& origin() const { return origin_; }

  // Main thread. Fails when the label is taken or the window cannot be built.
  std::expected<Window*, std::string> open_window(const WindowConfig& config,
                                                  WindowPolicies policies);
  Window* window(std::string_view label) const;

  // Any thread. Delivers the event to every page script listening for it; false once the
  // shell has ended.
  bool emit(std::string event, nlohmann::json payload);
  // Any thread. The same for the scripts of the window with this label only; a window that
  // does not exist when the event is delivered receives nothing.
  bool emit_to(std::string label, std::string event, nlohmann::json payload);
  // Main thread. Delivers the event to the scripts of the window with this label that listen
  // for it now, and keeps it for later: each listener that a page of that window registers
  // for the event from now on receives it once, right after its registration is answered. So
  // a page that loads later, or again, learns a state that holds for the whole run. A later
  // call for the same window and event replaces the kept payload.
  void emit_lasting_to(std::string label, std::string event, nlohmann::json payload);

  // Any thread. exit ends run() with the status; restart ends it too, with a restart pending
  // that the program carries out once its own threads have ended (restart_now).
  void exit(int status);
  void restart();
  // Any thread. The same as restart, into `program` instead of this image (an installed
  // update's new version).
  void restart_into(std::string program);
  // Main thread, before run(). Runs in restart_now, just before the program is started anew:
  // what must not outlive this image (child processes) ends there.
  void before_restart(std::function<void()> hook) { before_restart_ = std::move(hook); }

  // Runs the setup hook once the loop is ready, then the loop until exit or restart. A failed
  // setup ends the loop with its error.
  std::expected<int, std::string> run(SetupHook setup = nullptr);

  // Whether run() ended for a restart.
  bool restart_pending() const { return restart_requested_; }
  // Main thread, after run() ended for a restart and once the program has stopped and joined
  // its own threads (nothing of theirs is cut off mid-task): lets the web processes end, runs
  // the before_restart hook and replaces the program. Returns only when that failed: the
  // error.
  std::string restart_now();

 private:
  Application(AppConfig config, std::vector<std::string> argv);
  friend struct WindowSignals;
  void handle_message(Window& window, JSCValue* message, WebKitScriptMessageReply* reply);
  void handle_builtin(Window& window, CommandCall call);
  bool granted(const Window& window, std::string_view command) const;
  void forget_window(Window* window);
  bool deliver(std::optional<std::string> label, std::string event, nlohmann::json payload);
  void deliver_now(const std::optional<std::string>& label, const std::string& event,
                   const nlohmann::json& payload);
  void finish_loop();

  AppConfig config_;
  std::vector<std::string> argv_;
  std::string origin_;
  std::string command_key_;
  std::shared_ptr<GlibMainDispatcher> dispatcher_;
  std::shared_ptr<StateRegistry> state_ = std::make_shared<StateRegistry>();
  CommandTable commands_;
  WindowEventHandler window_events_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::int64_t next_listener_id_ = 1;
  // Kept events by window label and event name.
  std::map<std::pair<std::string, std::string>, nlohmann::json> lasting_events_;
  std::optional<std::string> setup_error_;
  std::atomic<int> exit_status_{0};
  std::atomic<bool> restart_requested_{false};
  std::mutex restart_mutex_;
  std::string restart_program_ = "/proc/self/exe";  // behind restart_mutex_
  std::function<void()> before_restart_;
};

}  // namespace orvane::shell
