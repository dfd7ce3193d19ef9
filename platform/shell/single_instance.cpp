#include "platform/shell/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvane::shell {
namespace {

// Registers on the session bus; null when there is no bus or registration fails.
GApplication* register_on_bus(const std::string& application_id) {
  GApplication* app = g_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  if (!g_application_register(app, nullptr, nullptr)) {
    g_object_unref(app);
    return nullptr;
  }
  return app;
}

// Asks the instance registered under this name to raise itself, and waits until the request
// has left this process.
void ask_to_raise(const std::string& application_id) {
  GApplication* app = register_on_bus(application_id);
  if (!app) return;
  if (g_application_get_is_remote(app)) {
    g_application_activate(app);
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
  }
  g_object_unref(app);
}

}  // namespace

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::claim(
    const std::filesystem::path& lock_file, const std::string& application_id) {
  if (!g_application_id_is_valid(application_id.c_str())) {
    return std::unexpected("The application identifier is not valid.");
  }
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected("The instance lock cannot be opened.");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) return std::unexpected("The instance lock cannot be taken.");
    ask_to_raise(application_id);
    return nullptr;
  }
  GApplication* presence = register_on_bus(application_id);
  // Another holder of the name (an instance over another data folder) keeps receiving the
  // requests; this one then simply cannot be raised.
  if (presence && g_application_get_is_remote(presence)) {
    g_object_unref(presence);
    presence = nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(fd, presence));
}

SingleInstance::SingleInstance(int lock_fd, GApplication* bus_presence)
    : lock_fd_(lock_fd), bus_presence_(bus_presence) {
  if (bus_presence_) {
    g_signal_connect(bus_presence_, "activate", G_CALLBACK(activated), this);
  }
}

SingleInstance::~SingleInstance() {
  if (bus_presence_) {
    g_signal_handlers_disconnect_by_data(bus_presence_, this);
    g_object_unref(bus_presence_);
  }
  ::close(lock_fd_);
}

void SingleInstance::activated(GApplication*, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->raise_) instance->raise_();
}

}  // namespace orvane::shell
