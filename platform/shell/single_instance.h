#pragma once
// One running instance at a time. The first start holds an exclusive lock on a file for as
// long as it runs and, as the GApplication `application_id` on the session bus, answers a
// later start's request to be raised; a later start finds the lock held, sends that request
// and leaves. The lock alone decides: without a session bus the first instance still runs
// alone and only cannot be raised.

#include <gio/gio.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace orvane::shell {

class SingleInstance {
 public:
  // Main thread, before the loop runs. Null when another instance holds the lock (it has been
  // asked to raise itself); an error when the lock file cannot be opened or locked.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> claim(
      const std::filesystem::path& lock_file, const std::string& application_id);

  ~SingleInstance();  // releases the lock and the bus name
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Runs on the main loop whenever a later start asks to be raised.
  void on_raise(std::function<void()> raise) { raise_ = std::move(raise); }

 private:
  SingleInstance(int lock_fd, GApplication* bus_presence);
  static void activated(GApplication*, gpointer self);

  int lock_fd_;
  GApplication* bus_presence_;  // null without a session bus
  std::function<void()> raise_;
};

}  // namespace orvane::shell
