// The one window of a program that could not start: a small dialog with the reason, for a
// person who started it from the desktop and reads no standard error.
#pragma once

#include <string>

namespace orvane::surface {

// Shows `heading` and `reason` in a modal error dialog and returns once the person closes it.
// Returns at once, showing nothing, when no display can be opened.
void show_failure_dialog(const std::string& heading, const std::string& reason);

}  // namespace orvane::surface
