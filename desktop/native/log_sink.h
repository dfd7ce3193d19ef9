#pragma once

#include <functional>
#include <string_view>

namespace orvane::native {

// Where the native layer's log lines go (one line per call, from any thread). Until the
// application sets one, lines go to standard error. Lines never carry a stored text.
using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty function restores standard error. Any thread.
void set_log_sink(LogSink sink);

void log_line(std::string_view line);

// Replaces where the lines for the system log go; an empty function restores syslog (the
// journal, where one runs). Any thread.
void set_system_log_sink(LogSink sink);

// A line for the system log, which the log sink gets too.
void log_system_line(std::string_view line);

}  // namespace orvane::native
