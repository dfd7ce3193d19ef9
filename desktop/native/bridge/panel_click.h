// Reading a click on a placement. A click that cannot name a placement is forgotten.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::bridge {

// The clicked text with invalid UTF-8 replaced, kept only when it parses as a UUID.
std::optional<std::string> placement_of_click(std::string_view clicked);

// Main thread: takes the layer's pending click (releasing its copy) and reads it.
std::optional<std::string> take_panel_click();

}  // namespace orvane::bridge
