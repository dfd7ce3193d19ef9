/*
 * Builds a disposable Secret Service for tests: a temporary root with its own home and XDG
 * folders, a dbus-daemon started from a generated configuration, and gnome-keyring-daemon unlocked
 * on that bus with a fixed password. start makes the folders, writes the bus configuration, spawns
 * the bus, reads its address from the bus's stdout and exports it into this process, then calls
 * start_daemon. start_daemon spawns the keyring and polls over D-Bus until the default collection
 * is served unlocked. The other helpers reach the same bus through session_bus, and the destructor
 * stops both children and deletes the root.
 */
#include "platform/secrets/tests/private_keyring.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Written to the keyring daemon's stdin; sizeof minus one leaves out the terminating NUL.
constexpr char test_password[] = "orvane-test-keyring-password";

// A started child and this process's ends of its two pipes; -1 marks a field that was never set.
struct Spawned {
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
};

// Starts a program found on PATH with the given environment (none: ours), its stdin and stdout
// on pipes, stderr to /dev/null.
std::expected<Spawned, std::string> spawn(std::vector<std::string> argv,
                                          const std::vector<std::string>* env) {
  int in[2], out[2];
  // O_CLOEXEC keeps these ends out of the child, except where the dup2 actions put them on 0 and
  // 1, since dup2 clears the flag on the new descriptor.
  if (pipe2(in, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
  if (pipe2(out, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The strings are copied so that envp can point at writable char data that lives until
  // posix_spawnp returns; with no env given, the child inherits environ.
  std::vector<std::string> env_copy = env ? *env : std::vector<std::string>{};
  std::vector<char*> envp;
  for (auto& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  Spawned child;
  // posix_spawnp reports failure through its return value, not errno, hence strerror(rc) below.
  int rc = posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(),
                        env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's pipe ends are closed in every case; only this process's ends stay open, and on
  // failure those are closed too.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return std::unexpected(argv[0] + " could not be started: " + std::strerror(rc));
  }
  child.stdin_fd = in[1];
  child.stdout_fd = out[0];
  return child;
}

// Reads one byte at a time, so nothing past the newline is taken from the pipe. One deadline
// covers the whole line, not each byte, and the newline is dropped from the result.
std::expected<std::string, std::string> read_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (line.empty() || line.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // poll returning 0 is a time-out and below 0 an error; both end the read the same way.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      return std::unexpected("no answer in time");
    }
    char c;
    if (read(fd, &c, 1) != 1) return std::unexpected("closed before answering");
    line.push_back(c);
  }
  line.pop_back();
  return line;
}

// SIGCONT comes first, so a child left stopped by SIGSTOP can act on SIGTERM, and waitpid reaps
// it. A pid of zero or less, such as the -1 of a child never started, is ignored.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGCONT);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// NO_AUTO_START keeps the bus from trying to launch a service. The 2000 ms time-out bounds each
// call, so a stuck daemon cannot hang a poll.
GVariant* call_service(GDBusConnection* bus, const char* method, GVariant* args) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                     "org.freedesktop.Secret.Service", method, args, nullptr,
                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
}

// The default keyring's object path once the daemon serves it, or empty.
std::string default_collection(GDBusConnection* bus) {
  // ReadAlias answers the path "/" when no collection has the alias; that case becomes an empty
  // string below.
  GVariant* reply = call_service(bus, "ReadAlias", g_variant_new("(s)", "default"));
  if (!reply) return {};
  const char* path = nullptr;
  // &o borrows the string from the reply, so it is copied into result before the reply is
  // released.
  g_variant_get(reply, "(&o)", &path);
  std::string result = std::strcmp(path, "/") == 0 ? "" : path;
  g_variant_unref(reply);
  return result;
}

// Whether the default keyring is served and unlocked.
bool default_collection_unlocked(GDBusConnection* bus) {
  std::string collection = default_collection(bus);
  if (collection.empty()) return false;
  // Reads the collection's Locked property through the standard Properties interface; a call
  // without a reply counts as not unlocked.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
  if (!reply) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  bool unlocked = !g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return unlocked;
}

// A session bus whose only folder of services to start on demand is an empty one.
std::expected<std::filesystem::path, std::string> write_bus_config(
    const std::filesystem::path& root) {
  // The empty services folder is the bus's only servicedir, so no name can be activated on demand
  // and a stopped keyring daemon stays gone.
  std::filesystem::path services = root / "bus-services";
  std::filesystem::path config = root / "bus.conf";
  std::error_code failed;
  std::filesystem::create_directory(services, failed);
  // create_directory sets failed only when the folder cannot be made; a folder that already exists
  // is not an error.
  std::FILE* file = failed ? nullptr : std::fopen(config.c_str(), "w");
  if (!file) return std::unexpected("no bus configuration could be written");
  // The bus listens on a socket under root/run, and its policy lets every connection send
  // anywhere, own any name and eavesdrop.
  std::fprintf(
      file,
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <keep_umask/>\n"
      "  <listen>unix:dir=%s</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <servicedir>%s</servicedir>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n",
      (root / "run").c_str(), services.c_str());
  // fclose also reports a flush that failed, so a short write surfaces here.
  bool written = std::fclose(file) == 0;
  if (!written) return std::unexpected("no bus configuration could be written");
  return config;
}

GDBusConnection* session_bus() {
  // Connects to whatever DBUS_SESSION_BUS_ADDRESS names, which start has pointed at the private
  // bus. Callers drop the returned reference with g_object_unref.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // The private bus goes away before the test process does; that must not end the process.
  if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

}  // namespace

std::expected<std::unique_ptr<PrivateKeyring>, std::string> PrivateKeyring::start() {
  // Built with new because the constructor is private. Any early return below destroys it, and the
  // destructor stops whatever was started and removes root_.
  std::unique_ptr<PrivateKeyring> keyring(new PrivateKeyring);
  // mkdtemp replaces the XXXXXX in place, so the array must be writable.
  char root_template[] = "/tmp/orvane-keyring-XXXXXX";
  if (!mkdtemp(root_template)) return std::unexpected("no temporary folder");
  keyring->root_ = root_template;
  // Each folder is made owner-only. Without an error_code argument, these filesystem calls throw
  // on failure instead of returning.
  for (const char* sub : {"home", "run", "data", "config"}) {
    std::filesystem::create_directory(keyring->root_ / sub);
    std::filesystem::permissions(keyring->root_ / sub, std::filesystem::perms::owner_all);
  }
  // The children see only these variables: the temporary home and XDG folders, plus PATH taken
  // from this process or a default.
  std::vector<std::string> env = {
      "HOME=" + (keyring->root_ / "home").string(),
      "XDG_RUNTIME_DIR=" + (keyring->root_ / "run").string(),
      "XDG_DATA_HOME=" + (keyring->root_ / "data").string(),
      "XDG_CONFIG_HOME=" + (keyring->root_ / "config").string(),
      std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
  };

  auto config = write_bus_config(keyring->root_);
  if (!config) return std::unexpected(config.error());
  auto bus = spawn(
      {"dbus-daemon", "--config-file=" + config->string(), "--nofork", "--print-address=1"}, &env);
  if (!bus) return std::unexpected(bus.error());
  keyring->bus_pid_ = bus->pid;
  // The bus reads nothing, so its stdin is closed at once; --print-address=1 writes the address as
  // one line on stdout.
  close(bus->stdin_fd);
  auto address = read_line(bus->stdout_fd, std::chrono::seconds(5));
  close(bus->stdout_fd);
  if (!address || address->empty()) return std::unexpected("dbus-daemon gave no address");
  // Exported so that session-bus connections made later in this process reach the private bus; the
  // daemon gets the same address through its environment.
  setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
  // Kept so that start_daemon can start the keyring again with the same environment on
  // restart_unlocked.
  keyring->env_ = std::move(env);
  if (auto started = keyring->start_daemon(); !started) return std::unexpected(started.error());
  return keyring;
}

std::expected<void, std::string> PrivateKeyring::start_daemon() {
  auto daemon =
      spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, &env_);
  if (!daemon) return std::unexpected(daemon.error());
  keyring_pid_ = daemon->pid;
  // --unlock reads the password from stdin until it is closed.
  bool written = write(daemon->stdin_fd, test_password, sizeof test_password - 1) ==
                 static_cast<ssize_t>(sizeof test_password - 1);
  close(daemon->stdin_fd);
  close(daemon->stdout_fd);
  if (!written) return std::unexpected("gnome-keyring-daemon took no password");

  GDBusConnection* connection = session_bus();
  if (!connection) return std::unexpected("the private bus cannot be reached");
  // Polls every 50 ms for up to ten seconds. Each poll is itself bounded by the 2000 ms call
  // time-out, so the loop can run a little past the deadline.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!default_collection_unlocked(connection)) {
    if (std::chrono::steady_clock::now() > deadline) {
      g_object_unref(connection);
      return std::unexpected("gnome-keyring-daemon served no unlocked default keyring");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  g_object_unref(connection);
  return {};
}

void PrivateKeyring::stop_daemon() {
  // Resetting to -1 makes a later stop, or the destructor, skip this child.
  stop(keyring_pid_);
  keyring_pid_ = -1;
}

bool PrivateKeyring::restart_unlocked() {
  stop_daemon();
  return start_daemon().has_value();
}

PrivateKeyring::~PrivateKeyring() {
  // The keyring stops before the bus it is connected to; remove_all's error is ignored so that
  // destruction never throws.
  stop(keyring_pid_);
  stop(bus_pid_);
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

// Returns true when the Lock call got any reply; the reply's list of locked objects is not
// examined.
bool PrivateKeyring::lock_default_keyring() {
  GDBusConnection* bus = session_bus();
  if (!bus) return false;
  std::string collection = default_collection(bus);
  bool locked = false;
  if (!collection.empty()) {
    const char* paths[] = {collection.c_str()};
    // @ao embeds the array value built by g_variant_new_objv; the floating references are consumed
    // by the call.
    GVariant* reply =
        call_service(bus, "Lock", g_variant_new("(@ao)", g_variant_new_objv(paths, 1)));
    if (reply) {
      locked = true;
      g_variant_unref(reply);
    }
  }
  g_object_unref(bus);
  return locked;
}
