#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

// A throw-away Secret Service for tests: a private session bus (dbus-daemon, as
// dbus-run-session starts it) with gnome-keyring-daemon on it, in a temporary HOME and XDG
// folders, its login keyring made and unlocked with a known test password. The bus address is
// put into this process's environment, so start it before anything here connects to a bus.
class PrivateKeyring {
 public:
  static std::expected<std::unique_ptr<PrivateKeyring>, std::string> start();
  ~PrivateKeyring();

  pid_t keyring_pid() const { return keyring_pid_; }
  // Locks the default keyring (locking involves no prompt).
  bool lock_default_keyring();

 private:
  PrivateKeyring() = default;

  std::filesystem::path root_;
  pid_t bus_pid_ = -1;
  pid_t keyring_pid_ = -1;
};
