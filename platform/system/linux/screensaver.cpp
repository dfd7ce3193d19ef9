/*
 * Tracks whether the desktop's screensaver is active by following two well-known names on the
 * session bus separately and reporting only changes of their OR. At start, each name gets a signal
 * subscription, a read of GetActive that waits for its answer, and a name watch. When a name
 * appears, its owner is recorded and GetActive is asked without waiting; the request carries that
 * owner, so an answer from a stale owner is dropped. When a name vanishes, its owner and state are
 * cleared. After construction, set() is where a name's state changes and where changed_ fires.
 */
#include "platform/system/linux/screensaver.h"

#include <gio/gio.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace orvane::system {
namespace {

struct Service {
  const char* name;
  const char* path;
};
// The name every screensaver answers on, then GNOME's own.
constexpr Service services[] = {{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                                {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}};
// Start-up waits this long at most for a screensaver's answer.
constexpr int screensaver_call_timeout_ms = 1000;

// Takes the reply's reference; a null reply reads as unknown rather than inactive.
std::optional<bool> read_active(GVariant* reply) {
  if (!reply) return std::nullopt;
  gboolean active = FALSE;
  g_variant_get(reply, "(b)", &active);
  g_variant_unref(reply);
  return static_cast<bool>(active);
}

// An answer to GetActive on the way: from this owner of the name at this index.
struct Request {
  ScreenSaver* saver;
  int index;
  std::string owner;
};

}  // namespace

// Without a session bus every name stays unknown and active() stays false.
ScreenSaver::ScreenSaver(std::function<void(bool)> changed) : changed_(std::move(changed)) {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  cancellable_ = g_cancellable_new();
  for (int i = 0; i < name_count; ++i) {
    const Service& service = services[i];
    names_[i].subscription = g_dbus_connection_signal_subscribe(
        bus_, service.name, service.name, "ActiveChanged", service.path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, reinterpret_cast<GDBusSignalCallback>(on_active_changed), this,
        nullptr);
    // The state at start is known at once; the watch then follows the name.
    names_[i].active = read_active(g_dbus_connection_call_sync(
        bus_, service.name, service.path, service.name, "GetActive", nullptr,
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, screensaver_call_timeout_ms,
        nullptr, nullptr));
    names_[i].watch = g_bus_watch_name_on_connection(
        bus_, service.name, G_BUS_NAME_WATCHER_FLAGS_NONE,
        reinterpret_cast<GBusNameAppearedCallback>(on_appeared),
        reinterpret_cast<GBusNameVanishedCallback>(on_vanished), this, nullptr);
  }
}

// After the cancel, pending GetActive callbacks see a null reply. They still run and free their
// Request.
ScreenSaver::~ScreenSaver() {
  if (!bus_) return;
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  for (Name& name : names_) {
    g_bus_unwatch_name(name.watch);
    g_dbus_connection_signal_unsubscribe(bus_, name.subscription);
  }
  g_object_unref(bus_);
}

bool ScreenSaver::active() const {
  // An absent or unread name counts as inactive.
  return std::any_of(std::begin(names_), std::end(names_),
                     [](const Name& name) { return name.active.value_or(false); });
}

// Serves both bus names and signal interfaces, which here are the same strings; any other gives
// -1.
int ScreenSaver::index_of(const char* name) const {
  for (int i = 0; i < name_count; ++i) {
    if (g_strcmp0(services[i].name, name) == 0) return i;
  }
  return -1;
}

void ScreenSaver::set(int index, std::optional<bool> active) {
  const bool was = this->active();
  names_[index].active = active;
  // The whole is a boolean, so when it flips its new value is !was. Example: GNOME's name turning
  // active while the freedesktop name is already active changes nothing, so no call is made.
  if (this->active() != was) changed_(!was);
}

void ScreenSaver::on_appeared(GDBusConnection* bus, const char* name, const char* owner,
                              void* self) {
  auto* saver = static_cast<ScreenSaver*>(self);
  const int index = saver->index_of(name);
  if (index < 0) return;
  // Recorded before the call, so both the answer's check and ActiveChanged's sender check compare
  // against this owner.
  saver->names_[index].owner = owner;
  const Service& service = services[index];
  // Sent to the unique owner rather than the name, with the bus's default timeout (-1).
  g_dbus_connection_call(bus, owner, service.path, service.name, "GetActive", nullptr,
                         G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         saver->cancellable_, reinterpret_cast<GAsyncReadyCallback>(on_get_active),
                         new Request{saver, index, owner});
}

void ScreenSaver::on_vanished(GDBusConnection*, const char* name, void* self) {
  auto* saver = static_cast<ScreenSaver*>(self);
  const int index = saver->index_of(name);
  if (index < 0) return;
  saver->names_[index].owner.clear();
  // The name turns unknown, which may end the whole's active state.
  saver->set(index, std::nullopt);
}

void ScreenSaver::on_get_active(void* bus, void* result, void* pending) {
  // Owned at once, so every return below frees it.
  std::unique_ptr<Request> request(static_cast<Request*>(pending));
  GVariant* reply = g_dbus_connection_call_finish(static_cast<GDBusConnection*>(bus),
                                                  static_cast<GAsyncResult*>(result), nullptr);
  if (!reply) return;  // cancelled with its screensaver, or the owner went away
  std::optional<bool> active = read_active(reply);
  ScreenSaver* saver = request->saver;
  // An owner that has gone since answers for nobody.
  if (saver->names_[request->index].owner == request->owner) saver->set(request->index, active);
}

void ScreenSaver::on_active_changed(GDBusConnection*, const char* sender, const char*,
                                    const char* interface, const char*, GVariant* args,
                                    void* self) {
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(b)"))) return;
  auto* saver = static_cast<ScreenSaver*>(self);
  const int index = saver->index_of(interface);
  if (index < 0) return;
  const std::string& owner = saver->names_[index].owner;
  // Before any owner is known, a signal is taken as is; after that, only the recorded owner's.
  if (!owner.empty() && owner != sender) return;
  gboolean active = FALSE;
  g_variant_get(args, "(b)", &active);
  saver->set(index, static_cast<bool>(active));
}

}  // namespace orvane::system
