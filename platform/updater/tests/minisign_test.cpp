/*
 * Tests the minisign reader and verifier. read_public_key takes the Base64 of a whole public-key
 * file, read_signature_file parses the four-line signature text, and verify checks content against
 * a signature, a key and the expected trusted comment. Signatures come from real minisign files in
 * tests/data and from the test signer, which can also write the legacy form. Parsing and verifying
 * are separate steps, so several signatures here parse fine and must then be refused by verify.
 */
#include "platform/updater/minisign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/updater/testing/test_signer.h"
#include "testing/support/files.h"

namespace orvane::updater {
namespace {

using testing::Form;
using testing_support::read_file;

constexpr std::string_view kComment = "orvane 0.1.7 linux-x86_64";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Files written by Debian's minisign 0.11: its own key, a prehashed and a legacy signature.
TEST(Minisign, ReadsAndVerifiesWhatMinisignWrote) {
  // The key file is read as text and wrapped in Base64, the form read_public_key expects.
  auto key = read_public_key(testing::base64_of(read_file("tests/data/minisign.pub")));
  ASSERT_TRUE(key) << key.error();
  const auto content = bytes_of(read_file("tests/data/release.bin"));
  ASSERT_FALSE(content.empty());

  auto signature = read_signature_file(read_file("tests/data/release.bin.minisig"));
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(signature->trusted_comment, kComment);
  EXPECT_TRUE(verify(content, *signature, *key, kComment));

  auto legacy = read_signature_file(read_file("tests/data/legacy.bin.minisig"));
  ASSERT_TRUE(legacy) << legacy.error();
  // The legacy signature parses, yet verify refuses it with the right key and comment.
  EXPECT_FALSE(verify(content, *legacy, *key, kComment));
}

TEST(Minisign, RefusesEachBrokenPromise) {
  const auto signer = testing::make_test_key();
  const auto other = testing::make_test_key();
  auto key = read_public_key(signer.public_base64());
  ASSERT_TRUE(key) << key.error();
  const auto content = bytes_of("the package's bytes");
  auto flipped = content;
  // Flips the lowest bit of the fourth byte, so the content differs by one bit from what was
  // signed.
  flipped[3] ^= 0x01;

  struct Case {
    const char* name;
    std::string signature_file;
    std::vector<std::uint8_t> content;
    bool accepted;
  };
  std::string forged_comment = testing::sign(signer, content, kComment);
  // Rewrites the first "0.1.7" in the finished signature file into "0.1.8"; the file must still
  // parse.
  forged_comment.replace(forged_comment.find("0.1.7"), 5, "0.1.8");
  const Case cases[] = {
      {"signed by the key", testing::sign(signer, content, kComment), content, true},
      {"another key", testing::sign(other, content, kComment), content, false},
      {"a flipped byte", testing::sign(signer, content, kComment), flipped, false},
      {"another version named", testing::sign(signer, content, "orvane 0.1.6 linux-x86_64"),
       content, false},
      {"another platform named", testing::sign(signer, content, "orvane 0.1.7 darwin-aarch64"),
       content, false},
      {"comment changed after signing", forged_comment, content, false},
      {"legacy form", testing::sign(signer, content, kComment, Form::legacy), content, false},
  };
  for (const Case& c : cases) {
    auto signature = read_signature_file(c.signature_file);
    ASSERT_TRUE(signature) << c.name << ": " << signature.error();
    // Every case passes the ASSERT above, so each refusal comes from verify, not from parsing.
    EXPECT_EQ(verify(c.content, *signature, *key, kComment).has_value(), c.accepted) << c.name;
  }
  // The key id is checked before any signature: another key's id is refused as such.
  auto by_other = read_signature_file(testing::sign(other, content, kComment));
  // Since the key id is compared first, this error names the key, not the signature bytes.
  EXPECT_EQ(verify(content, *by_other, *key, kComment).error(), "signature: made by another key");
}

TEST(Minisign, RefusesMalformedFiles) {
  const auto signer = testing::make_test_key();
  const std::string good = testing::sign(signer, bytes_of("x"), kComment);
  for (const std::string& text : {
           std::string(""),
           good.substr(0, good.rfind('\n', good.size() - 2)),  // three lines
           good + "extra\n",                                   // five lines
           "comment: x" + good.substr(good.find('\n')),        // no untrusted comment
           [&] {
             std::string s = good;
             // The 8 characters after that newline are "trusted ", so the line now begins
             // "trusted-comment: ".
             s.replace(s.find("\ntrusted comment: ") + 1, 8, "trusted-");
             return s;
           }(),
           [&] {
             std::string s = good;
             s.insert(s.find('\n') + 1, " ");  // white space in Base64
             return s;
           }(),
       }) {
    EXPECT_FALSE(read_signature_file(text)) << text;
  }
  EXPECT_TRUE(read_signature_file(good));
  EXPECT_TRUE(read_signature_file(good.substr(0, good.size() - 1)));  // without the final newline

  const std::string pub = signer.public_base64();
  EXPECT_EQ(pub.size(), 152u);
  EXPECT_TRUE(read_public_key(pub));
  // Dropping the last four characters removes one whole Base64 group, so the shortened text is
  // still well-formed Base64.
  EXPECT_FALSE(read_public_key(pub.substr(0, 148)));
  EXPECT_FALSE(read_public_key(testing::base64_of("untrusted comment: x\nnot base64\n")));
  // '!' lies outside the Base64 alphabet.
  EXPECT_FALSE(read_signature_base64("not base64!"));
}

}  // namespace
}  // namespace orvane::updater
