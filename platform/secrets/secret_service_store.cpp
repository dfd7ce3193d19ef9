#include "platform/secrets/secret_service_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "platform/secrets/quiet_secret_service.h"

namespace orvane::secrets {
namespace {

using Clock = std::chrono::steady_clock;

// Cancels the call's cancellable when the deadline passes first. libsecret's own waits follow
// D-Bus's 25-second default, which is too long for a start-up read on the main thread.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, Clock::time_point at)
      : watchdog_([this, cancellable, at] {
          pthread_setname_np(pthread_self(), "orvane-secrets");
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_until(lock, at, [this] { return done_; })) {
            g_cancellable_cancel(cancellable);
          }
        }) {}

  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    watchdog_.join();
  }

  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread watchdog_;  // last: started once the rest is ready
};

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

const SecretSchema* item_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.orvane.desktop.Secret";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

Status status_of(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) {
    return Status::unavailable;
  }
  // Our refusal of a prompt: the call needed the person.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED) ||
      g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
    return Status::locked;
  }
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        return Status::unavailable;
      default:
        break;
    }
  }
  if (gchar* remote = g_dbus_error_get_remote_error(error)) {
    bool is_locked = std::strcmp(remote, "org.freedesktop.Secret.Error.IsLocked") == 0;
    g_free(remote);
    if (is_locked) return Status::locked;
  }
  return Status::other;
}

constexpr char kServiceName[] = "org.freedesktop.secrets";

GVariant* ask_bus(GDBusConnection* bus, const char* method, GVariant* args,
                  const GVariantType* reply, GCancellable* cancellable) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, args, reply,
                                     G_DBUS_CALL_FLAGS_NONE, -1, cancellable, nullptr);
}

// Whether the session bus says that no Secret Service is there and none can be started: the
// name has no owner and nothing on the bus activates it. False whenever the bus cannot tell.
bool service_absent(GCancellable* cancellable) {
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr));
  if (!bus) return false;
  GVariant* owned = ask_bus(bus.get(), "NameHasOwner", g_variant_new("(s)", kServiceName),
                            G_VARIANT_TYPE("(b)"), cancellable);
  if (!owned) return false;
  gboolean has_owner = TRUE;
  g_variant_get(owned, "(b)", &has_owner);
  g_variant_unref(owned);
  if (has_owner) return false;
  GVariant* activatable =
      ask_bus(bus.get(), "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), cancellable);
  if (!activatable) return false;
  const gchar** names = nullptr;
  g_variant_get(activatable, "(^a&s)", &names);
  const bool can_start = names && g_strv_contains(names, kServiceName);
  g_free(names);
  g_variant_unref(activatable);
  return !can_start;
}

// One call to the service: a connection that never prompts, and a deadline over everything.
class Call {
 public:
  Call(const ItemName& name, Clock::time_point deadline)
      : cancellable_(g_cancellable_new()),
        deadline_(cancellable_.get(), deadline),
        attributes_(g_hash_table_new(g_str_hash, g_str_equal), g_hash_table_unref) {
    g_hash_table_insert(attributes_.get(), const_cast<char*>("service"),
                        const_cast<char*>(name.service.c_str()));
    g_hash_table_insert(attributes_.get(), const_cast<char*>("account"),
                        const_cast<char*>(name.account.c_str()));
  }

  // Connects; absent when the bus has no service and cannot start one, unavailable when none
  // can be reached otherwise.
  std::expected<void, Status> open() {
    GError* error = nullptr;
    service_.reset(secret_service_open_sync(orvane_quiet_secret_service_get_type(), nullptr,
                                            SECRET_SERVICE_OPEN_SESSION, cancellable_.get(),
                                            &error));
    if (!service_) {
      if (error) g_error_free(error);
      return std::unexpected(service_absent(cancellable_.get()) ? Status::absent
                                                                : Status::unavailable);
    }
    return {};
  }

  // Every matching item, locked ones included; secrets are loaded for the unlocked ones when
  // asked. Nothing is unlocked.
  std::expected<ItemList, Status> search(bool load_secrets) {
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL |
                                                (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GError* error = nullptr;
    ItemList items(secret_service_search_sync(service_.get(), item_schema(), attributes_.get(),
                                              flags, cancellable_.get(), &error));
    if (error) return fail(error);
    return items;
  }

  std::expected<void, Status> set_secret(SecretItem* item, SecretValue* value) {
    asked_to_change_ = true;
    GError* error = nullptr;
    if (!secret_item_set_secret_sync(item, value, cancellable_.get(), &error)) return fail(error);
    return {};
  }

  std::expected<void, Status> create(const std::string& label, SecretValue* value) {
    GError* error = nullptr;
    GObjectPtr<SecretCollection> collection(
        secret_collection_for_alias_sync(service_.get(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, cancellable_.get(), &error));
    if (error) return fail(error);
    // No default keyring: making one would ask for a password.
    if (!collection) return std::unexpected(Status::unavailable);
    if (secret_collection_get_locked(collection.get())) return std::unexpected(Status::locked);
    asked_to_change_ = true;
    GObjectPtr<SecretItem> item(
        secret_item_create_sync(collection.get(), item_schema(), attributes_.get(), label.c_str(),
                                value, SECRET_ITEM_CREATE_NONE, cancellable_.get(), &error));
    if (!item) return fail(error);
    return {};
  }

  std::expected<void, Status> remove(SecretItem* item) {
    asked_to_change_ = true;
    GError* error = nullptr;
    if (!secret_item_delete_sync(item, cancellable_.get(), &error)) return fail(error);
    return {};
  }

  // Whether the service was asked to add, change or delete an item: after that, a call that got
  // no answer may still have changed what is stored.
  bool asked_to_change() const { return asked_to_change_; }

 private:
  static std::unexpected<Status> fail(GError* error) {
    if (!error) return std::unexpected(Status::other);
    ErrorPtr owned(error);
    return std::unexpected(status_of(error));
  }

  GObjectPtr<GCancellable> cancellable_;
  Deadline deadline_;
  std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes_;
  GObjectPtr<SecretService> service_;
  bool asked_to_change_ = false;
};

SecretItem* item_at(GList* link) { return SECRET_ITEM(link->data); }

// The text of the first unlocked matching item.
std::expected<std::string, Status> read_item(Call& call) {
  if (auto opened = call.open(); !opened) return std::unexpected(opened.error());
  auto items = call.search(true);
  if (!items) return std::unexpected(items.error());
  if (!*items) return std::unexpected(Status::not_found);
  for (GList* link = items->get(); link; link = link->next) {
    if (secret_item_get_locked(item_at(link))) continue;
    SecretValue* value = secret_item_get_secret(item_at(link));
    if (!value) return std::unexpected(Status::other);
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string text(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return text;
  }
  return std::unexpected(Status::locked);
}

// Leaves exactly one matching item, holding `text`: added when there is none; otherwise every
// match but the first is deleted and the first updated (only its text changes), so no older
// copy is left for a read to find.
std::expected<void, Status> write_item(Call& call, const std::string& label,
                                       std::string_view text) {
  if (auto opened = call.open(); !opened) return opened;
  auto items = call.search(false);
  if (!items) return std::unexpected(items.error());
  std::unique_ptr<SecretValue, decltype(&secret_value_unref)> value(
      secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"),
      secret_value_unref);
  if (!*items) return call.create(label, value.get());
  for (GList* link = items->get(); link; link = link->next) {
    if (secret_item_get_locked(item_at(link))) return std::unexpected(Status::locked);
  }
  for (GList* link = items->get()->next; link; link = link->next) {
    if (auto removed = call.remove(item_at(link)); !removed) return removed;
  }
  return call.set_secret(item_at(items->get()), value.get());
}

std::expected<void, Status> remove_items(Call& call) {
  if (auto opened = call.open(); !opened) return opened;
  auto items = call.search(false);
  if (!items) return std::unexpected(items.error());
  if (!*items) return std::unexpected(Status::not_found);
  for (GList* link = items->get(); link; link = link->next) {
    if (secret_item_get_locked(item_at(link))) return std::unexpected(Status::locked);
    if (auto removed = call.remove(item_at(link)); !removed) return removed;
  }
  return {};
}

}  // namespace

SecretServiceStore::SecretServiceStore(ItemName name, std::string label,
                                       std::chrono::milliseconds timeout)
    : name_(std::move(name)), label_(std::move(label)), timeout_(timeout) {}

std::expected<std::string, Status> SecretServiceStore::read_bytes() {
  // The wait for earlier calls counts against this call's time-out.
  const auto deadline = Clock::now() + timeout_;
  std::unique_lock lock(mutex_, deadline);
  if (!lock.owns_lock()) return std::unexpected(Status::unavailable);
  Call call(name_, deadline);
  return read_item(call);
}

std::expected<void, Status> SecretServiceStore::write_bytes(std::string_view text) {
  const auto deadline = Clock::now() + timeout_;
  std::unique_lock lock(mutex_, deadline);
  if (!lock.owns_lock()) return std::unexpected(Status::unavailable);
  std::expected<void, Status> written;
  bool asked_to_change = false;
  {
    Call call(name_, deadline);
    written = write_item(call, label_, text);
    asked_to_change = call.asked_to_change();
  }
  if (written || written.error() != Status::unavailable || !asked_to_change) return written;
  // No answer in time to a change that was asked for: the service may still make it. It
  // answers in the order it was asked (one bus connection, one service), so a read sent now,
  // with a time-out of its own, tells whether the text is stored.
  Call check(name_, Clock::now() + timeout_);
  auto stored = read_item(check);
  if (stored && *stored == text) return {};
  return written;
}

std::expected<void, Status> SecretServiceStore::remove_item() {
  const auto deadline = Clock::now() + timeout_;
  std::unique_lock lock(mutex_, deadline);
  if (!lock.owns_lock()) return std::unexpected(Status::unavailable);
  Call call(name_, deadline);
  return remove_items(call);
}

}  // namespace orvane::secrets
