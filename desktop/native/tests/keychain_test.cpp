/*
 * Exercises the C keychain entry points ov_keychain_get, ov_keychain_set and ov_keychain_delete
 * against the fixture's in-memory secrets store. The store's put_bytes and fail_reads, fail_writes
 * and fail_removals hooks decide what the next call finds. Each test checks the returned text or
 * flag, the status written through the optional out-pointer, and the lines captured from the
 * diagnostic and system log sinks. Failed reads log nothing. Each failed save or removal logs one
 * line to both sinks, with a code and never the text.
 */
#include "desktop/native/log_sink.h"
#include "desktop/native/tests/native_fixture.h"

namespace orvane::native {
namespace {

class KeychainTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    // Both sinks capture this, so TearDown resets them to empty functions before the fixture and
    // its vectors are destroyed.
    set_log_sink([this](std::string_view line) { lines.emplace_back(line); });
    set_system_log_sink([this](std::string_view line) { system_lines.emplace_back(line); });
  }
  void TearDown() override {
    set_log_sink({});
    set_system_log_sink({});
  }

  std::vector<std::string> lines;         // the diagnostic log's
  std::vector<std::string> system_lines;  // the system log's
};

TEST_F(KeychainTest, ReadsTheTextWithOrWithoutAStatus) {
  keychain->put_bytes("{\"access_token\":\"t\"}");
  // The status starts non-zero, so the check below shows that the call wrote 0 and did not leave
  // the value alone.
  std::int32_t status = 3;
  char* text = ov_keychain_get(&status);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "{\"access_token\":\"t\"}");
  EXPECT_EQ(status, 0);
  ov_free(text);

  // A null status pointer is accepted on success; the text still comes back and must still go to
  // ov_free.
  text = ov_keychain_get(nullptr);
  EXPECT_STREQ(text, "{\"access_token\":\"t\"}");
  ov_free(text);
  // ov_free must accept null, since failed reads hand back null.
  ov_free(nullptr);
}

TEST_F(KeychainTest, FailedReadsGiveNullAndTheirStatus) {
  struct Case {
    std::optional<secrets::Status> failure;
    std::optional<std::string> stored;
    KeychainStatus expected;
  } cases[] = {
      {std::nullopt, std::nullopt, KeychainStatus::no_item},
      {secrets::Status::locked, "x", KeychainStatus::cannot_read_now},
      {secrets::Status::unavailable, "x", KeychainStatus::cannot_read_now},
      {secrets::Status::absent, "x", KeychainStatus::no_service},
      {secrets::Status::other, "x", KeychainStatus::other_failure},
      {std::nullopt, "\xff\xfe not text", KeychainStatus::other_failure},
  };
  // Each case sets both the stored bytes and the read failure, so no case inherits the previous
  // case's state. The first case has nothing stored and no failure, which gives no_item.
  for (const Case& c : cases) {
    keychain->put_bytes(c.stored);
    keychain->fail_reads(c.failure);
    std::int32_t status = 0;
    EXPECT_EQ(ov_keychain_get(&status), nullptr);
    EXPECT_EQ(status, static_cast<std::int32_t>(c.expected));
    // A failed read with no status pointer still returns null.
    EXPECT_EQ(ov_keychain_get(nullptr), nullptr);
  }
  EXPECT_TRUE(lines.empty()) << "reads log nothing";
  EXPECT_TRUE(system_lines.empty());
}

TEST_F(KeychainTest, SavesAddThenUpdateAndFailuresLogTheirCodeNeverTheText) {
  std::int32_t status = 3;
  // The first save adds the item and the second updates it, so only "second" remains. A successful
  // save writes KeychainStatus::read over the preset 3.
  EXPECT_TRUE(ov_keychain_set("first", &status));
  EXPECT_EQ(status, static_cast<std::int32_t>(KeychainStatus::read));
  EXPECT_TRUE(ov_keychain_set("second", nullptr));
  EXPECT_EQ(keychain->bytes(), "second");
  EXPECT_TRUE(lines.empty());

  // From here writes fail with a secrets status, mapped as on reads: locked gives cannot_read_now
  // and absent gives no_service.
  keychain->fail_writes(secrets::Status::locked);
  EXPECT_FALSE(ov_keychain_set("secret-token", &status));
  EXPECT_EQ(status, static_cast<std::int32_t>(KeychainStatus::cannot_read_now));
  keychain->fail_writes(secrets::Status::absent);
  EXPECT_FALSE(ov_keychain_set("secret-token", &status));
  EXPECT_EQ(status, static_cast<std::int32_t>(KeychainStatus::no_service));
  // A null text fails as other_failure. The bytes that are not text below fail the same way even
  // after write failures are cleared, and the stored value stays "second".
  EXPECT_FALSE(ov_keychain_set(nullptr, &status));
  EXPECT_EQ(status, static_cast<std::int32_t>(KeychainStatus::other_failure));
  keychain->fail_writes(std::nullopt);
  EXPECT_FALSE(ov_keychain_set("\xc3(", nullptr));
  EXPECT_EQ(keychain->bytes(), "second");
  // One line per failed save, in order, two of them sharing a code; the "secret-token" text
  // appears in none.
  EXPECT_EQ(lines, (std::vector<std::string>{"orvane Keychain save failed (OSStatus -25308)",
                                             "orvane Keychain save failed (OSStatus -25291)",
                                             "orvane Keychain save failed (OSStatus -2070)",
                                             "orvane Keychain save failed (OSStatus -2070)"}));
  EXPECT_EQ(system_lines, lines) << "each failure goes to the system log as well";
}

TEST_F(KeychainTest, DeletingAnAbsentItemSucceedsSilently) {
  // Deleting when nothing is stored still returns true, and the removal below leaves the store
  // empty.
  EXPECT_TRUE(ov_keychain_delete());
  keychain->put_bytes("x");
  EXPECT_TRUE(ov_keychain_delete());
  EXPECT_EQ(keychain->bytes(), std::nullopt);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(system_lines.empty());

  // Only a removal that fails logs, once to each sink.
  keychain->fail_removals(secrets::Status::unavailable);
  EXPECT_FALSE(ov_keychain_delete());
  EXPECT_EQ(lines, std::vector<std::string>{"orvane Keychain delete failed (OSStatus -25291)"});
  EXPECT_EQ(system_lines, lines);
}

}  // namespace
}  // namespace orvane::native
