/*
 * Keeps two replaceable sinks, one for ordinary lines and one for system-log lines, behind one
 * mutex. Each slot holds a shared_ptr, so a reader copies the pointer under the lock and calls the
 * sink outside it, and the sink stays alive even if another thread replaces it meanwhile. With no
 * sink set, lines fall back to standard error or syslog, and a system line also reaches the
 * ordinary path.
 */
#include "desktop/native/log_sink.h"

#include <syslog.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace orvane::native {
namespace {

std::mutex sink_mutex;
std::shared_ptr<const LogSink> current_sink;
std::shared_ptr<const LogSink> system_sink;

void replace(std::shared_ptr<const LogSink>& slot, LogSink sink) {
  // The sink is wrapped before the lock is taken, and an empty function leaves the slot null.
  auto replacement = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex);
  slot = std::move(replacement);
}

std::shared_ptr<const LogSink> read(const std::shared_ptr<const LogSink>& slot) {
  std::lock_guard lock(sink_mutex);
  return slot;
}

}  // namespace

void set_log_sink(LogSink sink) { replace(current_sink, std::move(sink)); }

void set_system_log_sink(LogSink sink) { replace(system_sink, std::move(sink)); }

void log_line(std::string_view line) {
  // Called outside the lock, so a sink may log or replace itself.
  if (std::shared_ptr<const LogSink> sink = read(current_sink)) {
    (*sink)(line);
  } else {
    // %.*s prints exactly the view's bytes, since a string_view need not end in a null.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

void log_system_line(std::string_view line) {
  if (std::shared_ptr<const LogSink> sink = read(system_sink)) {
    (*sink)(line);
  } else {
    syslog(LOG_USER | LOG_WARNING, "%.*s", static_cast<int>(line.size()), line.data());
  }
  log_line(line);
}

}  // namespace orvane::native
