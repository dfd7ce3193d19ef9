// The road's decisions that need no task: the reply to "reserve", the evidence rules of a
// begun and of a proven display, and the lease a completion grants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/delivery/display_proof.h"
#include "desktop/delivery/menu_hold.h"
#include "desktop/delivery/pending_display.h"
#include "desktop/delivery/reserve_reply.h"

namespace orvane::delivery {
namespace {

// A missing reply becomes an error with fixed text, "policy_required" is read as a refusal while
// any other error string passes through as the error text, a "placement" object is handed back
// unchanged, and a reply that is not an object is treated as having no placement, with reason
// "no_inventory" and a 60,000 ms retry.
TEST(ReserveReplyTest, ErrorsRefusalsAndPlacements) {
  EXPECT_EQ(std::get<ReserveError>(read_reserve_reply(std::nullopt)).text,
            "Reservation request stopped.");
  EXPECT_TRUE(std::holds_alternative<PolicyRefusal>(
      read_reserve_reply(std::unexpected(std::string("policy_required")))));
  EXPECT_EQ(
      std::get<ReserveError>(read_reserve_reply(std::unexpected(std::string("invalid_session"))))
          .text,
      "invalid_session");
  const nlohmann::json placement = {{"id", "p"}};
  EXPECT_EQ(
      std::get<Reserved>(read_reserve_reply(nlohmann::json{{"placement", placement}})).placement,
      placement);
  const auto not_an_object = std::get<NoPlacement>(read_reserve_reply(nlohmann::json::array()));
  EXPECT_EQ(not_an_object.reason, "no_inventory");
  EXPECT_EQ(not_an_object.retry_ms, 60'000u);
}

// The expected reason is the first 203 bytes: the 199 'a's plus all four bytes of the scalar. The
// cut therefore falls after the 200th character rather than inside its bytes, and "tail" is
// dropped.
TEST(ReserveReplyTest, TheReasonIsCutOnACharacterBoundary) {
  std::string reason(199, 'a');
  reason += "\xF0\x9F\x98\x80";  // one four-byte scalar, the 200th
  reason += "tail";
  const auto wait = std::get<NoPlacement>(read_reserve_reply(nlohmann::json{{"reason", reason}}));
  EXPECT_EQ(wait.reason, reason.substr(0, 203));
}

// The table marks the limits. With begin at 1,000 and the last good sample at 8,000, a gap of
// exactly 3,000 ms still holds unless 10,000 ms have passed since begin, which gives too_late. A
// gap of 3,001 ms, a sample that is not full, or a time before the last good sample gives broken.
TEST(BeginEvidenceTest, ContinuousAndInTime) {
  struct Case {
    std::string name;
    bool full;
    std::uint64_t now_ms;
    BeginEvidence expected;
  };
  // "begin" sent at 1,000 ms, last good sample at 8,000 ms.
  const std::vector<Case> cases = {
      {"a gap of 3,000 ms, 10,000 ms after begin", true, 11'000, BeginEvidence::too_late},
      {"in time", true, 10'999, BeginEvidence::holds},
      {"a gap of 3,001 ms", true, 11'001, BeginEvidence::broken},
      {"not full", false, 8'500, BeginEvidence::broken},
      {"time went back", true, 7'999, BeginEvidence::broken},
  };
  for (const Case& c : cases) {
    // A fresh beginning for each case, so no case sees another's state.
    Beginning beginning{.request = {}, .sent_ms = 1'000, .last_good_sample_ms = 8'000};
    EXPECT_EQ(begin_evidence(c.full, c.now_ms, beginning), c.expected) << c.name;
  }
}

// Each case checks three things together: the result, and then the interrupted and stale flags.
// Reaching 11,000 ms since the last acknowledgement interrupts without marking stale. A sample
// that was stale before, an idle sample, or a sample gap over 3,000 ms both marks stale and
// interrupts.
TEST(DisplayEvidenceTest, RulesInTheirOrder) {
  EligibilitySample full{.awake = true, .unlocked = true, .recently_active = true, .visible = true};
  EligibilitySample idle = full;
  idle.recently_active = false;
  struct Case {
    std::string name;
    EligibilitySample sample;
    std::uint64_t now_ms;
    bool stale_before;
    bool holds, stale, interrupted;
  };
  // "begin" sent at 0 (the last acknowledged time), display started and last good at 1,000.
  const std::vector<Case> cases = {
      {"fresh", full, 3'000, false, true, false, false},
      {"10,999 ms since the last acknowledgement", full, 10'999, false, true, false, false},
      {"11,000 ms since the last acknowledgement", full, 11'000, false, false, false, true},
      {"stale before", full, 2'000, true, false, true, true},
      {"not full", idle, 2'000, false, false, true, true},
      {"a sample gap of 3,001 ms", full, 4'001, false, false, true, true},
  };
  for (const Case& c : cases) {
    DisplayProof proof("device", "menu", nlohmann::json::object(), 3, 0, 1'000);
    proof.stale = c.stale_before;
    // Moving the last good sample to 9,000 keeps that case's sample gap at 1,999 ms, so only the
    // time since the acknowledgement is under test.
    if (c.name.starts_with("10,999")) proof.last_good_sample_ms = 9'000;
    EXPECT_EQ(proof.evidence_holds(c.sample, c.now_ms), c.holds) << c.name;
    EXPECT_EQ(proof.interrupted, c.interrupted) << c.name;
    EXPECT_EQ(proof.stale, c.stale) << c.name;
  }
}

// All completions happen at 5,000 ms. A 300 s lease is capped at 120 s, giving an end of 125,000
// and a renewal halfway at 65,000. A 30 s lease gives 35,000 and 20,000. A string or missing lease
// grants nothing, so both values stay at the completion time.
TEST(MenuHoldTest, TheCompletionGrantsAtMostTwoMinutes) {
  struct Case {
    nlohmann::json reply;
    std::uint64_t lease_end, renewal_due;
  };
  const std::vector<Case> cases = {
      {{{"display_lease_seconds", 300}}, 125'000, 65'000},
      {{{"display_lease_seconds", 30}}, 35'000, 20'000},
      {{{"display_lease_seconds", "30"}}, 5'000, 5'000},
      {nlohmann::json::object(), 5'000, 5'000},
  };
  for (const Case& c : cases) {
    const MenuHold hold =
        MenuHold::after_completion("device", "menu", nlohmann::json::object(), 3, 5'000, c.reply);
    EXPECT_EQ(hold.lease_end_ms, c.lease_end) << c.reply;
    EXPECT_EQ(hold.renewal_due_ms, c.renewal_due) << c.reply;
  }
}

}  // namespace
}  // namespace orvane::delivery
