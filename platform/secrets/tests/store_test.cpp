/*
 * Checks MemoryStore against the Store contract: a write replaces the item, and removal accepts an
 * absent item. Bytes that are not UTF-8 text are refused both on reading and on writing, and
 * chosen failures persist until they are cleared.
 */
#include <gtest/gtest.h>

#include "platform/secrets/memory_store.h"

namespace orvane::secrets {
namespace {

TEST(MemoryStore, WritesThenReplacesThenRemovesTheOneItem) {
  MemoryStore store;
  EXPECT_EQ(store.read(), std::unexpected(Status::not_found));
  ASSERT_TRUE(store.write("first"));
  ASSERT_TRUE(store.write("second"));
  EXPECT_EQ(store.read(), "second");
  EXPECT_TRUE(store.remove());
  EXPECT_EQ(store.bytes(), std::nullopt);
  EXPECT_TRUE(store.remove()) << "an absent item counts as removed";
}

TEST(MemoryStore, BytesThatAreNotTextAnswerOther) {
  // The length-3 constructor keeps the embedded NUL, which a plain literal would cut off.
  for (std::string bytes : {std::string("\xff\xfe"), std::string("a\0b", 3), std::string("\xc3"),
                            std::string("\xed\xa0\x80")}) {
    MemoryStore store;
    // put_bytes stores the bytes without the text check, which is how stored non-text is set up.
    store.put_bytes(bytes);
    EXPECT_EQ(store.read(), std::unexpected(Status::other)) << testing::PrintToString(bytes);
    EXPECT_EQ(store.write(bytes), std::unexpected(Status::other));
    // The refused write must leave the stored bytes exactly as they were.
    EXPECT_EQ(store.bytes(), bytes) << "a refused write leaves the item";
  }
}

TEST(MemoryStore, ChosenFailuresComeBackUntilCleared) {
  MemoryStore store;
  store.put_bytes("kept");
  store.fail_reads(Status::locked);
  store.fail_writes(Status::unavailable);
  store.fail_removals(Status::other);
  EXPECT_EQ(store.read(), std::unexpected(Status::locked));
  EXPECT_EQ(store.write("new"), std::unexpected(Status::unavailable));
  EXPECT_EQ(store.remove(), std::unexpected(Status::other));
  // Clearing only the read failure makes reads answer again; the item kept throughout comes back.
  store.fail_reads(std::nullopt);
  EXPECT_EQ(store.read(), "kept");
}

}  // namespace
}  // namespace orvane::secrets
