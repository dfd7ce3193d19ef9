// The session in the Keychain item (the native layer's in-memory store) and in the cache, and
// the start-up restore.
#include "desktop/account/session_store.h"

#include <gtest/gtest.h>

#include "desktop/account/epoch_seconds.h"
#include "desktop/account/session_text.h"
#include "desktop/account/startup_session.h"
#include "desktop/native/native_drivers.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/manual_clock.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace orvane::account {
namespace {

// Project URL the stored session must match to be loaded.
constexpr std::string_view kBase = "https://p.example.co";
const Session kStored{"access-1", "refresh-1", 1'700'000'000, std::string(kBase)};

class SessionStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drivers share the test's memory store, so the test controls every Keychain read and
    // write.
    native::install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                                    std::make_unique<system::HeadlessDriver>(), keychain});
  }

  std::shared_ptr<secrets::MemoryStore> keychain = std::make_shared<secrets::MemoryStore>();
};

TEST_F(SessionStoreTest, LoadsWhatTheItemHoldsForThisBackendOnly) {
  using Loaded = std::expected<std::optional<Session>, std::string>;
  // The same session, stored for another backend, is treated as no session at all.
  Session foreign = kStored;
  foreign.project_url = "https://other.example.co";
  struct Case {
    std::optional<std::string> stored;
    std::optional<secrets::Status> read_failure;
    Loaded expected;
  } cases[] = {
      {write_session_text(kStored).value(), {}, kStored},
      {write_session_text(foreign).value(), {}, std::nullopt},
      {std::nullopt, {}, std::nullopt},
      {"{\"access_token\":\"access-1\"}", {}, std::unexpected(std::string(kKeychainUnreadable))},
      {"x", secrets::Status::locked,
       std::unexpected(std::string("Your keyring is locked. Unlock it to restore your saved "
                                   "sign-in."))},
      {"x", secrets::Status::unavailable, std::unexpected(std::string(kKeychainLocked))},
      // A keyring may still start and hold the item: a read that failed, not an empty one.
      {"x", secrets::Status::absent, std::unexpected(std::string(kNoKeyringService))},
      {"x", secrets::Status::other, std::unexpected(std::string(kKeychainUnreadable))},
      {"\xff not text", {}, std::unexpected(std::string(kKeychainUnreadable))},
  };
  for (const Case& c : cases) {
    keychain->put_bytes(c.stored);
    keychain->fail_reads(c.read_failure);
    EXPECT_EQ(load_saved_session(kBase), c.expected) << c.stored.value_or("(no item)");
  }
}

TEST_F(SessionStoreTest, SavingWritesTheWholeItemOrKeepsTheOldOne) {
  ASSERT_TRUE(save_session_to_keychain(kStored));
  EXPECT_EQ(keychain->bytes(), write_session_text(kStored).value());

  // A failed write leaves the earlier item byte for byte. Locked and absent keyrings each get
  // their own message.
  keychain->fail_writes(secrets::Status::locked);
  Session newer = kStored;
  newer.access_token = "access-2";
  EXPECT_EQ(save_session_to_keychain(newer),
            std::unexpected(std::string("Could not save the session in the keyring.")));
  EXPECT_EQ(keychain->bytes(), write_session_text(kStored).value());

  keychain->fail_writes(secrets::Status::absent);
  EXPECT_EQ(save_session_to_keychain(newer),
            std::unexpected(std::string(
                "No keyring service is running, so orvane cannot keep your sign-in. Start your "
                "desktop's keyring (for example GNOME Keyring) and try again.")));
  EXPECT_EQ(keychain->bytes(), write_session_text(kStored).value());
}

TEST_F(SessionStoreTest, FlushWritesOnlyWhatIsPendingAndRetriesAfterAFailure) {
  SessionCache cache{kStored, 3, false};
  keychain->fail_writes(secrets::Status::other);
  // Nothing is pending, so flushing succeeds without writing, even though writes would fail.
  EXPECT_TRUE(flush_pending_session_save(cache)) << "nothing pending, nothing written";

  Session newer = kStored;
  newer.access_token = "access-2";
  // Replacing the cached session keeps generation 3 and marks the new session pending.
  replace_cached_session(cache, newer);
  EXPECT_EQ(cache.generation, 3u);
  EXPECT_TRUE(cache.pending_save);
  EXPECT_EQ(flush_pending_session_save(cache), std::unexpected(std::string(kKeychainSaveFailed)));
  // A failed flush keeps the save pending, so a later flush retries it.
  EXPECT_TRUE(cache.pending_save);

  keychain->fail_writes(std::nullopt);
  EXPECT_TRUE(flush_pending_session_save(cache));
  EXPECT_FALSE(cache.pending_save);
  EXPECT_EQ(keychain->bytes(), write_session_text(newer).value());

  // Pending with no session: the flush succeeds and clears the flag without writing, so the
  // Keychain still holds `newer`.
  SessionCache signed_out{std::nullopt, 4, true};
  keychain->fail_writes(secrets::Status::other);
  EXPECT_TRUE(flush_pending_session_save(signed_out));
  EXPECT_FALSE(signed_out.pending_save);
  EXPECT_EQ(keychain->bytes(), write_session_text(newer).value());
}

TEST_F(SessionStoreTest, EpochSecondsNeverGoBelowZero) {
  asio::io_context tasks;
  runtime::ManualClock clock(tasks);
  // 999 ms past a whole second truncates down to that second. A wall time before the epoch clamps
  // to 0, and `saturating_add` stops at `UINT64_MAX` instead of wrapping.
  clock.set_wall_time(runtime::WallTime(std::chrono::seconds(1'700'000'000)) +
                      std::chrono::milliseconds(999));
  EXPECT_EQ(now_epoch_seconds(clock), 1'700'000'000u);
  clock.set_wall_time(runtime::WallTime(std::chrono::seconds(-86'400)));
  EXPECT_EQ(now_epoch_seconds(clock), 0u);
  EXPECT_EQ(saturating_add(UINT64_MAX - 10, 60), UINT64_MAX);
}

TEST_F(SessionStoreTest, StartUpRestoresTheSessionAndSaysHow) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<secrets::Status> read_failure;
    bool restored;
    bool failed;
    std::string_view line;
  } cases[] = {
      {write_session_text(kStored).value(), {}, true, false, "session restored from Keychain"},
      {std::nullopt,
       {},
       false,
       false,
       "no saved Keychain session; sign in once to save this development app"},
      {"x", secrets::Status::locked, false, true,
       "Keychain is unavailable; preserving saved preferences for retry"},
      {"x", secrets::Status::absent, false, true,
       "Keychain is unavailable; preserving saved preferences for retry"},
      {"not json",
       {},
       false,
       true,
       "Keychain is unavailable; preserving saved preferences for retry"},
  };
  for (const Case& c : cases) {
    keychain->put_bytes(c.stored);
    keychain->fail_reads(c.read_failure);
    shell::AppStateInit init;
    init.backend_base = kBase;
    // Restoring fills `init` from the Keychain. The log line is then derived from the restored
    // session and the failure flag.
    restore_session_at_start(init);
    EXPECT_EQ(init.restored_session, c.restored ? std::optional(kStored) : std::nullopt);
    EXPECT_EQ(init.keychain_read_failed, c.failed) << c.line;
    EXPECT_EQ(startup_session_log_line(init), c.line);
  }
}

}  // namespace
}  // namespace orvane::account
