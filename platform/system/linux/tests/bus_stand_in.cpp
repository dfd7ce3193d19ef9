/*
 * Runs and tracks the processes the bus tests depend on. StandIn starts one child through
 * GSubprocess with standard input and output piped, reads the first line it prints, and on
 * destruction forces it to exit, reaps it and releases it. name_has_owner asks the bus daemon
 * whether a name is owned, reading a failed call as unowned. spin_until drains pending
 * main-context events every 5 ms until its condition holds or its limit passes; spin_for passes it
 * a condition that never holds.
 */
#include "platform/system/linux/tests/bus_stand_in.h"

#include <gio/gio.h>

namespace orvane::system {

using Clock = std::chrono::steady_clock;

StandIn::~StandIn() {
  if (!process_) return;
  g_subprocess_force_exit(process_);
  g_subprocess_wait(process_, nullptr, nullptr);
  g_object_unref(process_);
}

bool StandIn::spawn(const std::vector<std::string>& argv) {
  std::vector<const char*> args;
  for (const std::string& arg : argv) args.push_back(arg.c_str());
  // g_subprocess_newv takes a null-terminated argv; the pointers borrow the caller's strings,
  // which outlive the call.
  args.push_back(nullptr);
  process_ = g_subprocess_newv(
      args.data(),
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE),
      nullptr);
  return process_ != nullptr;
}

std::string StandIn::first_line() {
  if (!process_) return "not started";
  GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  // The pipe belongs to the subprocess, so releasing this reader must leave it open.
  g_filter_input_stream_set_close_base_stream(G_FILTER_INPUT_STREAM(lines), FALSE);
  GError* error = nullptr;
  char* line = g_data_input_stream_read_line(lines, nullptr, nullptr, &error);
  std::string text = line ? line : std::string("no answer: ") + (error ? error->message : "");
  g_free(line);
  if (error) g_error_free(error);
  g_object_unref(lines);
  return text;
}

bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

bool spin_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
  return true;
}

void spin_for(std::chrono::milliseconds time) {
  spin_until([] { return false; }, time);
}

}  // namespace orvane::system
