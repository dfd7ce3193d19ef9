/*
 * Exercises validate_browser_url and the payment link store through their public functions. The
 * validation table builds its cases on a provider host, so in each case only the step under test
 * can fail. The store fixture prepares and takes numbered checkout links under kWhopHost, with
 * owner 7 and time 0 unless a case says otherwise. Results are flattened to "ok", "taken" or the
 * error string, so expectations read as plain text.
 */
#include "core/payment_links.h"

#include <gtest/gtest.h>

#include <string>

#include "core/provider_hosts.h"

namespace orvane::core {
namespace {

std::string https(std::string_view host, std::string_view rest = "/pay") {
  return "https://" + std::string(host) + std::string(rest);
}

std::string outcome(std::string_view text) {
  auto result = validate_browser_url(text);
  return result ? "ok" : result.error();
}

TEST(ValidateBrowserUrl, JudgesEachStepInOrder) {
  const std::string host(kStripeCheckoutHost);
  // Pads the path so the first URL is exactly 2048 bytes and passes; the next case, one byte
  // longer, is refused.
  const std::string long_tail(2048 - https(host, "/").size(), 'a');
  struct Case {
    std::string text;
    std::string expected;
  };
  // Cases run through size, characters and UTF-8, then scheme, credentials and port, then
  // special-use names and addresses, and end with hosts that pass every check but are not
  // providers. The explicit :443 passes because the parser drops the default port.
  const Case cases[] = {
      {https(host, "/" + long_tail), "ok"},
      {https(host, "/" + long_tail + "a"), "invalid_url"},
      {https(host, "/a b"), "invalid_url"},
      {https(host, "/a\tb"), "invalid_url"},
      {https(host, "/a?q=\xC2\xA0"), "invalid_url"},
      {https(host, "/a#\xC2\x85"), "invalid_url"},
      {https(host, "/a\\b"), "invalid_url"},
      {" " + https(host), "invalid_url"},
      {https(host) + " ", "invalid_url"},
      {https(host, "/\xE3\x80\x80"), "invalid_url"},
      {https(host, "/\x7F"), "invalid_url"},
      {https(host, std::string("/a\0b", 4)), "invalid_url"},
      {https(host, "/\xC3"), "invalid_url"},
      {https(host, "/\xED\xA0\x80"), "invalid_url"},
      {"http://" + host + "/pay", "invalid_url"},
      {"https://user@" + host + "/pay", "invalid_url"},
      {"https://user:secret@" + host + "/pay", "invalid_url"},
      {"https://" + host + ":8443/pay", "invalid_url"},
      {"https://" + host + ":443/pay", "ok"},
      {"not a url", "invalid_url"},
      {"https://", "invalid_url"},
      {"https://localhost/pay", "invalid_url"},
      {"https://shop.localhost/pay", "invalid_url"},
      {"https://pay.test/x", "invalid_url"},
      {"https://hidden.onion/x", "invalid_url"},
      {"https://router.home/x", "invalid_url"},
      {"https://printer.lan/x", "invalid_url"},
      {"https://intranet/x", "invalid_url"},
      {"https://127.0.0.1/x", "invalid_url"},
      {"https://0x7f.1/x", "invalid_url"},
      {"https://[::1]/x", "invalid_url"},
      // An address once the trailing dots are trimmed.
      {"https://1.2.3.4../", "invalid_url"},
      {"https://127.0.0.1.../pay", "invalid_url"},
      {"https://0x7f.1../x", "invalid_url"},
      {"https://example.com/x", "unsupported_browser_destination"},
      {"https://latest.test.example/x", "unsupported_browser_destination"},
      {https(host + "."), "unsupported_browser_destination"},
  };
  // Streaming the text into the failure message shows which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.text), c.expected) << c.text;
  }
}

TEST(ValidateBrowserUrl, ComparesTheParsersLowerCaseHost) {
  // Upper-casing the provider host shows that the comparison uses the parser's lower-cased
  // hostname, not the input text.
  std::string upper(kStripeCheckoutHost);
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto url = validate_browser_url(https(upper));
  ASSERT_TRUE(url);
  EXPECT_EQ(url->hostname(), kStripeCheckoutHost);
}

TEST(PreparePaymentLink, AdmitsHostsByAction) {
  struct Case {
    std::string_view action;
    std::string_view host;
    bool admitted;
  };
  const Case cases[] = {
      {"checkout", kWhopHost, true},
      {"checkout", kWhopSandboxHost, true},
      {"checkout", kStripeCheckoutHost, true},
      {"checkout", kStripeConnectHost, false},
      {"payout_onboard", kWhopHost, true},
      {"payout_onboard", kWhopSandboxHost, true},
      {"payout_onboard", kStripeCheckoutHost, false},
      {"payout_onboard", kStripeConnectHost, true},
      {"Checkout", kWhopHost, false},
      {"withdraw", kWhopHost, false},
  };
  for (const auto& c : cases) {
    PaymentLinkStore store;
    // A fresh store per case shows that a refused action leaves it empty.
    auto result = prepare_payment_link(store, c.action, https(c.host), 1, 0);
    EXPECT_EQ(result.has_value(), c.admitted) << c.action << " " << c.host;
    if (!c.admitted) {
      EXPECT_EQ(result.error(), kUnsupportedBrowserDestination);
      EXPECT_TRUE(store.empty());
    }
  }
}

class PaymentLinkStoreTest : public ::testing::Test {
 protected:
  // Links differ only in their path, so each is admitted under kWhopHost and is a distinct entry.
  std::string link(int n) { return https(kWhopHost, "/checkout/" + std::to_string(n)); }
  void prepare(int n, std::uint64_t owner = 7, std::uint64_t now = 0) {
    ASSERT_TRUE(prepare_payment_link(store, "checkout", link(n), owner, now));
  }
  std::string take(std::string_view text, std::uint64_t owner = 7, std::uint64_t now = 0) {
    auto taken = take_payment_link(store, text, owner, now);
    return taken ? "taken" : taken.error();
  }
  PaymentLinkStore store;
};

TEST_F(PaymentLinkStoreTest, TakesOnceWithinTheLifetime) {
  prepare(1, 7, 1000);
  // 299999 ms after creation is the last moment inside the lifetime. The second take fails because
  // the first one removed the entry.
  EXPECT_EQ(take(link(1), 7, 1000 + 299'999), "taken");
  EXPECT_EQ(take(link(1), 7, 1000 + 299'999), kPaymentLinkGone);

  prepare(2, 7, 1000);
  // At exactly 300000 ms the link has expired, and pruning leaves the store empty.
  EXPECT_EQ(take(link(2), 7, 1000 + 300'000), kPaymentLinkGone);
  EXPECT_TRUE(store.empty());
}

TEST_F(PaymentLinkStoreTest, RefusesEntriesDatedInTheFuture) {
  prepare(1, 7, 5000);
  // A time before the creation time is treated as gone, not as age zero.
  EXPECT_EQ(take(link(1), 7, 4999), kPaymentLinkGone);
}

TEST_F(PaymentLinkStoreTest, PreparingAgainKeepsOneNewerEntryAtTheBack) {
  prepare(1, 7, 10);
  prepare(2, 7, 20);
  // Re-preparing link 1 moves it behind link 2 with time 30 instead of adding a second entry.
  prepare(1, 7, 30);
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store.back().url.href(), link(1));
  EXPECT_EQ(store.back().created_ms, 30u);
}

TEST_F(PaymentLinkStoreTest, NinthLinkEvictsTheOldest) {
  // Nine prepares against a capacity of 8 evict link 1, which leaves link 2 at the front.
  for (int n = 1; n <= 9; ++n) prepare(n);
  ASSERT_EQ(store.size(), 8u);
  EXPECT_EQ(store.front().url.href(), link(2));
  EXPECT_EQ(take(link(1)), kPaymentLinkGone);
}

TEST_F(PaymentLinkStoreTest, AnotherOwnerDropsThePreviousOwnersEntries) {
  prepare(1, 7);
  prepare(2, 7);
  // Owner 8's prepare prunes owner 7's two entries, leaving only its own.
  prepare(3, 8);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(take(link(1), 7), kPaymentLinkGone);

  prepare(4, 9);
  // A take by owner 10 prunes owner 9's entry, so the store ends up empty even though the lookup
  // fails.
  EXPECT_EQ(take(link(9), 10), kPaymentLinkGone);
  EXPECT_TRUE(store.empty());
}

TEST_F(PaymentLinkStoreTest, SpellingsThatSerialiseAlikeAreOneLink) {
  const std::string bare = "https://" + std::string(kWhopHost);
  // The bare origin and the same origin with a slash serialise to the same href, so they are one
  // link.
  ASSERT_TRUE(prepare_payment_link(store, "checkout", bare, 7, 0));
  EXPECT_EQ(take(bare + "/"), "taken");
}

TEST_F(PaymentLinkStoreTest, RefusedTextLeavesTheStoreAsItWas) {
  prepare(1, 7, 0);
  // Validation refuses the text before pruning, so even another owner at a late time leaves owner
  // 7's entry in place.
  EXPECT_EQ(take("https://example.com/x", 8, 999'999), kUnsupportedBrowserDestination);
  EXPECT_EQ(store.size(), 1u);
  clear_payment_links(store);
  EXPECT_TRUE(store.empty());
}

}  // namespace
}  // namespace orvane::core
