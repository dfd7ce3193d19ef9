#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/secrets/secret_service_store.h"
#include "platform/secrets/tests/private_keyring.h"

namespace orvane::secrets {
namespace {

using namespace std::chrono_literals;

const ItemName session_item{"com.orvane.desktop", "supabase-session"};

class SecretServiceStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = PrivateKeyring::start();
    if (started) {
      keyring_ = started->release();
    } else {
      skip_reason_ = new std::string(started.error());
    }
  }

  static void TearDownTestSuite() {
    delete keyring_;
    keyring_ = nullptr;
    delete skip_reason_;
    skip_reason_ = nullptr;
  }

  void SetUp() override {
    if (!keyring_) GTEST_SKIP() << "no Secret Service could be started: " << *skip_reason_;
    ASSERT_TRUE(store_.remove());
  }

  // How many items carry the attributes, locked ones included.
  // Through the service's own search: libsecret's password search leaks the items it builds
  // when it finds more than one.
  static int items_stored() {
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    if (!service) return -1;
    GHashTable* attributes =
        secret_attributes_build(schema(), "service", session_item.service.c_str(), "account",
                                session_item.account.c_str(), nullptr);
    GList* items = secret_service_search_sync(service, schema(), attributes, SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    int count = static_cast<int>(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return count;
  }

  // A further item with the attributes, beside any there are (as another program could add).
  static void add_item(const char* text) {
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    ASSERT_NE(collection, nullptr);
    GHashTable* attributes =
        secret_attributes_build(schema(), "service", session_item.service.c_str(), "account",
                                session_item.account.c_str(), nullptr);
    SecretValue* value = secret_value_new(text, -1, "text/plain");
    SecretItem* item = secret_item_create_sync(collection, schema(), attributes, "another copy",
                                               value, SECRET_ITEM_CREATE_NONE, nullptr, nullptr);
    EXPECT_NE(item, nullptr);
    if (item) g_object_unref(item);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    g_object_unref(collection);
    g_object_unref(service);
  }

  static const SecretSchema* schema() {
    static const SecretSchema s = [] {
      SecretSchema schema{};
      schema.name = "test";
      schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
      schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
      schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
      return schema;
    }();
    return &s;
  }

  static inline PrivateKeyring* keyring_ = nullptr;
  static inline std::string* skip_reason_ = nullptr;
  static constexpr auto kTimeout = 3s;
  SecretServiceStore store_{session_item, "orvane session", kTimeout};

  // The call's result; a failure when it took the store's whole time-out, as a call that waited
  // for an answer that never came would.
  template <class Call>
  static auto at_once(Call call) {
    const auto started = std::chrono::steady_clock::now();
    auto result = call();
    EXPECT_LT(std::chrono::steady_clock::now() - started, kTimeout) << "waited for an answer";
    return result;
  }
};

TEST_F(SecretServiceStoreTest, AddsTheItemThenUpdatesTheSameOne) {
  EXPECT_EQ(store_.read(), std::unexpected(Status::not_found));
  ASSERT_TRUE(store_.write("{\"access_token\":\"a\"}"));
  ASSERT_TRUE(store_.write("{\"access_token\":\"b\"} · ü"));
  EXPECT_EQ(store_.read(), "{\"access_token\":\"b\"} · ü");
  EXPECT_EQ(items_stored(), 1);
}

TEST_F(SecretServiceStoreTest, RemovesTheItemAndCountsAnAbsentOneAsRemoved) {
  ASSERT_TRUE(store_.write("text"));
  EXPECT_TRUE(store_.remove());
  EXPECT_EQ(items_stored(), 0);
  EXPECT_TRUE(store_.remove());
  EXPECT_EQ(store_.read(), std::unexpected(Status::not_found));
}

TEST_F(SecretServiceStoreTest, StoredBytesThatAreNotTextAnswerOther) {
  SecretValue* value = secret_value_new("\xff\xfe", 2, "application/octet-stream");
  ASSERT_TRUE(secret_password_store_binary_sync(
      schema(), SECRET_COLLECTION_DEFAULT, "raw", value, nullptr, nullptr, "service",
      session_item.service.c_str(), "account", session_item.account.c_str(), nullptr));
  secret_value_unref(value);
  EXPECT_EQ(store_.read(), std::unexpected(Status::other));
}

TEST_F(SecretServiceStoreTest, AWriteLeavesOneItemHoldingTheNewText) {
  add_item("first copy");
  add_item("second copy");
  ASSERT_EQ(items_stored(), 2);
  ASSERT_TRUE(store_.write("new"));
  EXPECT_EQ(items_stored(), 1);
  EXPECT_EQ(store_.read(), "new");
}

// Callers that queue behind one another each wait at most the time-out from their own start:
// none waits twice as long, as one queued behind another caller's time-out would. The time-out
// is long enough that a busy machine's delays stay well inside that margin.
TEST_F(SecretServiceStoreTest, AnUnansweringServiceIsUnavailableOnceEachCallersTimeOutPasses) {
  ASSERT_TRUE(store_.write("text"));
  constexpr auto kImpatience = 1s;
  SecretServiceStore impatient(session_item, "orvane session", kImpatience);
  ASSERT_EQ(kill(keyring_->keyring_pid(), SIGSTOP), 0);
  constexpr int kCallers = 3;
  std::vector<std::expected<std::string, Status>> reads(kCallers);
  std::vector<std::chrono::steady_clock::duration> waited(kCallers);
  {
    std::vector<std::jthread> callers;
    for (int i = 0; i < kCallers; ++i) {
      callers.emplace_back([&, i] {
        auto started = std::chrono::steady_clock::now();
        reads[i] = impatient.read();
        waited[i] = std::chrono::steady_clock::now() - started;
      });
    }
  }
  kill(keyring_->keyring_pid(), SIGCONT);
  for (int i = 0; i < kCallers; ++i) {
    EXPECT_EQ(reads[i], std::unexpected(Status::unavailable)) << i;
    EXPECT_GE(waited[i], kImpatience - 50ms) << i;
    EXPECT_LT(waited[i], 2 * kImpatience) << i;
  }
}

// The keyring stops as soon as it has been asked to change the item and goes on at the store's
// next question: the text is stored, but only after the store stopped waiting for the answer.
class LateAnswer {
 public:
  explicit LateAnswer(pid_t keyring)
      : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)), watch_(new Watch{keyring}) {
    // GDBus frees the watch once no filter call can still use it.
    filter_ = g_dbus_connection_add_filter(bus_, &LateAnswer::watch, watch_,
                                           [](gpointer w) { delete static_cast<Watch*>(w); });
  }
  ~LateAnswer() {
    kill(watch_->keyring, SIGCONT);
    g_dbus_connection_remove_filter(bus_, filter_);
    g_object_unref(bus_);
  }
  LateAnswer(const LateAnswer&) = delete;
  LateAnswer& operator=(const LateAnswer&) = delete;

  bool stopped() const { return watch_->stopped; }

 private:
  struct Watch {
    pid_t keyring;
    std::atomic<bool> stopped{false};
    std::atomic<bool> resumed{false};
  };

  // On GDBus's own thread, for every message sent or received.
  static GDBusMessage* watch(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                             gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      return message;
    }
    const char* member = g_dbus_message_get_member(message);
    if (!watch->stopped && member && std::strcmp(member, "SetSecret") == 0) {
      kill(watch->keyring, SIGSTOP);
      watch->stopped = true;
    } else if (watch->stopped && !watch->resumed.exchange(true)) {
      kill(watch->keyring, SIGCONT);
    }
    return message;
  }

  GDBusConnection* bus_;
  Watch* watch_;
  guint filter_ = 0;
};

TEST_F(SecretServiceStoreTest, AChangeAnsweredTooLateIsReadBackBeforeTheWriteAnswers) {
  ASSERT_TRUE(store_.write("old"));
  // The write's answer is late however long the time-out; the read back needs it on a busy
  // machine.
  SecretServiceStore impatient(session_item, "orvane session", 3s);
  {
    LateAnswer late(keyring_->keyring_pid());
    EXPECT_TRUE(impatient.write("new"));
    EXPECT_TRUE(late.stopped()) << "the write was never sent";
  }
  EXPECT_EQ(store_.read(), "new");
}

// Nothing on the bus serves a Secret Service or can start one; the keyring that then starts is
// used at the next call.
TEST_F(SecretServiceStoreTest, NoServiceOnTheBusIsAbsentUntilAKeyringStarts) {
  keyring_->stop_daemon();
  EXPECT_EQ(at_once([&] { return store_.read(); }), std::unexpected(Status::absent));
  EXPECT_EQ(at_once([&] { return store_.write("text"); }), std::unexpected(Status::absent));
  EXPECT_EQ(at_once([&] { return store_.remove(); }), std::unexpected(Status::absent));

  ASSERT_TRUE(keyring_->restart_unlocked());
  EXPECT_TRUE(store_.write("text"));
  EXPECT_EQ(store_.read(), "text");
}

// Last: the keyring cannot be unlocked again without a prompt.
TEST_F(SecretServiceStoreTest, LockedKeyringAnswersLockedAtOnceAndNeverPrompts) {
  ASSERT_TRUE(store_.write("text"));
  ASSERT_TRUE(keyring_->lock_default_keyring());
  EXPECT_EQ(at_once([&] { return store_.read(); }), std::unexpected(Status::locked));
  EXPECT_EQ(at_once([&] { return store_.write("new"); }), std::unexpected(Status::locked));
  EXPECT_EQ(at_once([&] { return store_.remove(); }), std::unexpected(Status::locked));
}

TEST(SecretServiceStoreWithoutBus, AnswersUnavailable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a fresh process, so that no bus connection of another test is reused.
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-bus", 1);
        SecretServiceStore store(session_item, "orvane session", 3s);
        bool unavailable = store.read() == std::unexpected(Status::unavailable) &&
                           store.write("text") == std::unexpected(Status::unavailable) &&
                           store.remove() == std::unexpected(Status::unavailable);
        _exit(unavailable ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane::secrets
