/*
 * Exercises the order in which check_workspace_action tests the name, the gate and the payload
 * size. A table pairs each action, payload and gate with the error it should give, or none. Two
 * gates come from decide_macos_gate: kSupported must report supported, while kBelowMinimum must
 * not. A second test ties the two action lists together and checks that the names are distinct.
 */
#include "desktop/account/workspace_action.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvane::account {
namespace {

using shell::MacosGate;
using shell::OsVersion;

// The cases rely on 26.6.2 passing the gate and 14.8.8 failing it; below holds the text that the
// failing gate produces.
const MacosGate kSupported = shell::decide_macos_gate(true, OsVersion{26, 6, 2});
const MacosGate kBelowMinimum = shell::decide_macos_gate(true, OsVersion{14, 8, 8});

// A JSON string whose compact text is exactly `bytes` long (two quotes included).
nlohmann::json payload_of(std::size_t bytes) { return std::string(bytes - 2, 'a'); }

struct Case {
  // Streamed with each failure message to identify the row.
  const char* what;
  std::string action;
  nlohmann::json payload;
  MacosGate gate;
  std::string expected_error;  // empty: passes
};

TEST(WorkspaceAction, ChecksTheNameThenTheGateThenTheSize) {
  const std::string below = shell::macos_version_gate(kBelowMinimum);
  // Names match byte for byte, so case or a trailing space fails. An unknown name reports
  // unsupported even when oversized, a gated name reports the gate before the size, 3,000,000
  // bytes passes and 3,000,001 does not.
  const Case cases[] = {
      {"an allowed action", "history_page", nlohmann::json::object(), kSupported, ""},
      {"null is sent as it is", "me", nullptr, kSupported, ""},
      {"letter case differs", "History_page", nullptr, kSupported, "Unsupported command."},
      {"a trailing space", "history_page ", nullptr, kSupported, "Unsupported command."},
      {"an empty name", "", nullptr, kSupported, "Unsupported command."},
      {"gated under an old system", "offer_open", nullptr, kBelowMinimum, below},
      {"ungated under an old system", "history_page", nullptr, kBelowMinimum, ""},
      {"gated on a supported system", "growth_discovery", nullptr, kSupported, ""},
      {"exactly at the limit", "support_create", payload_of(3'000'000), kSupported, ""},
      {"one byte over", "support_create", payload_of(3'000'001), kSupported,
       "Request too large."},
      {"oversized and unknown", "nope", payload_of(3'000'001), kSupported,
       "Unsupported command."},
      {"oversized and gated", "offer_save", payload_of(3'000'001), kBelowMinimum, below},
  };
  for (const Case& c : cases) {
    auto checked = check_workspace_action(c.action, c.payload, c.gate);
    if (c.expected_error.empty()) {
      // The streamed error() is only evaluated when the expectation fails, so it is never read
      // from a successful result.
      EXPECT_TRUE(checked.has_value()) << c.what << ": " << checked.error();
    } else {
      // ASSERT stops the test here so error() below is never read from a result holding a value.
      ASSERT_FALSE(checked.has_value()) << c.what;
      EXPECT_EQ(checked.error(), c.expected_error) << c.what;
    }
  }
}

TEST(WorkspaceAction, TheGatedActionsAreAllowedActionsAndTheNamesAreDistinct) {
  // With a supported gate, a gated name passes only if it is also in kWorkspaceActions; otherwise
  // it would be rejected as unsupported.
  for (auto gated : kOfferGatedActions) {
    EXPECT_TRUE(check_workspace_action(gated, nullptr, kSupported).has_value()) << gated;
  }
  // A repeated name would leave the set smaller than the 65 slots of the array.
  std::set<std::string_view> distinct(kWorkspaceActions.begin(), kWorkspaceActions.end());
  EXPECT_EQ(distinct.size(), kWorkspaceActions.size());
}

}  // namespace
}  // namespace orvane::account
