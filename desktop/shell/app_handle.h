// What the application's own code needs of the web-view application: the main-thread
// dispatcher, events to window "main", revealing that window, exit and restart. The shell
// implements it over platform/shell; tests use a headless double.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/runtime/main_dispatcher.h"

namespace orvane::shell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual runtime::MainDispatcher& main() = 0;
  // Any thread. False when window "main" could not be reached.
  virtual bool emit_to_main(std::string_view event, nlohmann::json payload) = 0;
  // Main thread. The same, and kept for every page of window "main" that starts listening
  // later: each hears it once, right after it has registered.
  virtual void emit_lasting_to_main(std::string_view event, nlohmann::json payload) = 0;
  // Main thread: shows window "main", unminimised, in front. False when there is no such
  // window or it could not be shown.
  virtual bool reveal_main_window() = 0;
  // Any thread. Asks the loop to end the application with the status; false when the loop
  // takes no more requests.
  virtual bool exit(int status) = 0;
  // Any thread.
  virtual void restart() = 0;
};

}  // namespace orvane::shell
