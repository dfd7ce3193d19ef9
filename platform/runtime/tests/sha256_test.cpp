/*
 * Tests SHA-256 on the FIPS 180-2 vectors in three ways: through the one-call hex form, through
 * the raw digest passed to to_hex, and through the incremental Sha256 class fed in uneven pieces.
 */
#include "platform/runtime/sha256.h"

#include <gtest/gtest.h>

namespace orvane::runtime {
namespace {

struct DigestVector {
  std::string_view input;
  std::string_view hex;
};

// FIPS 180-2 examples and the empty message.
constexpr DigestVector kDigestVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

TEST(Sha256, KnownVectors) {
  for (const auto& v : kDigestVectors) {
    SCOPED_TRACE(v.input);
    EXPECT_EQ(sha256_hex(v.input), v.hex);
    EXPECT_EQ(to_hex(sha256(v.input)), v.hex);
  }
}

TEST(Sha256, RawDigestOfAbc) {
  const Sha256Digest digest = sha256(std::string_view("abc"));
  // Checks the byte order of the raw digest: its first and last bytes match the first and last hex
  // pairs of the vector.
  EXPECT_EQ(digest.front(), 0xba);
  EXPECT_EQ(digest.back(), 0xad);
}

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
  const std::string_view message = kDigestVectors[2].input;
  Sha256 hash;
  // Splits after 7 bytes, adds an empty piece that must change nothing, then feeds the rest as a
  // byte vector instead of a string_view.
  hash.update(message.substr(0, 7));
  hash.update(std::string_view());
  const std::vector<std::uint8_t> rest(message.begin() + 7, message.end());
  hash.update(rest);
  EXPECT_EQ(to_hex(hash.finish()), kDigestVectors[2].hex);
}

}  // namespace
}  // namespace orvane::runtime
