#pragma once
// Test helpers that drive a real shell window: wait for its page and run script in it while
// the GLib loop turns. Waits are bounded in real time; these tests need a display.

#include <chrono>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/shell/window.h"

namespace orvane::shell::testing {

// Turns the loop until pred holds or the time runs out; answers pred's last value.
bool run_until(const std::function<bool()>& pred,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// Waits until the window's page has finished loading.
bool wait_for_load(const Window& window);

// Runs body as an async function in the page and answers its JSON result (or the error
// message). A page that has no result yet answers null.
std::expected<nlohmann::json, std::string> run_script(const Window& window, std::string_view body);

// Writes what the window's view shows into a PNG file; answers the error message on failure.
std::expected<void, std::string> save_snapshot(const Window& window, const std::string& png_path);

// The reason the skip macro shows when no display is available.
inline constexpr const char* kNoDisplay = "DISPLAY is not set: run under xvfb-run";

}  // namespace orvane::shell::testing
