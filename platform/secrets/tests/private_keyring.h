#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A throw-away Secret Service for tests: a private session bus (dbus-daemon, configured as
// dbus-run-session's but able to start no service on demand) with gnome-keyring-daemon on it,
// in a temporary HOME and XDG folders, its login keyring made and unlocked with a known test
// password. The bus address is put into this process's environment, so start it before
// anything here connects to a bus.
class PrivateKeyring {
 public:
  static std::expected<std::unique_ptr<PrivateKeyring>, std::string> start();
  ~PrivateKeyring();

  pid_t keyring_pid() const { return keyring_pid_; }
  // Locks the default keyring (locking involves no prompt).
  bool lock_default_keyring();
  // Stops the daemon: the bus then has no Secret Service, and cannot start one.
  void stop_daemon();
  // Unlocks it again the way a login does, without any prompt: the daemon is stopped and
  // started anew with --unlock and the password on its standard input. True once the new
  // daemon serves the default keyring unlocked.
  bool restart_unlocked();

 private:
  PrivateKeyring() = default;
  std::expected<void, std::string> start_daemon();

  std::filesystem::path root_;
  std::vector<std::string> env_;  // the daemon's environment
  pid_t bus_pid_ = -1;
  pid_t keyring_pid_ = -1;
};
