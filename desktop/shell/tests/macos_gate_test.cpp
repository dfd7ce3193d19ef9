/*
 * Checks decide_macos_gate and os_support_record together: a read result and a running version
 * become one of four statuses, and the record reports supported, status, minimum_required, message
 * and macos_version. As the table shows, majors 14, 15 and 26 each have a baseline (14.8.9,
 * 15.7.9, 26.6.2). A major below 14 is held to 14.8.9, and the other majors tested above 13 are
 * unrecognized. A failed read, a zero major or any negative component gives unchecked.
 */
#include "desktop/shell/macos_gate.h"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

constexpr const char* kUncheckedMessage =
    "orvane could not check this Mac's macOS version, so offers are paused. Restart your Mac and "
    "reopen orvane to check again.";
constexpr const char* kUnrecognizedMessage =
    "This orvane release has not reviewed this macOS version yet. Update orvane to resume offers.";

// Builds the below-minimum message around the required version text.
std::string below(const char* required) {
  return std::string(
             "Offers are paused until macOS is updated. Update this Mac to at least macOS ") +
         required + ", then reopen orvane.";
}

TEST(MacosGate, DecidesEveryStatusWithItsMessage) {
  struct Case {
    bool read_ok;
    OsVersion running;
    GateStatus status;
    const char* minimum;  // nullptr: null
    std::string message;
  };
  // Versions compare component by component: 14.7.10 is below 14.8.9 because its minor 7 is less
  // than 8, whatever the patch.
  const Case cases[] = {
      {true, {14, 8, 9}, GateStatus::supported, nullptr, ""},
      {true, {14, 9, 0}, GateStatus::supported, nullptr, ""},
      {true, {15, 7, 9}, GateStatus::supported, nullptr, ""},
      {true, {15, 8, 0}, GateStatus::supported, nullptr, ""},
      {true, {26, 6, 2}, GateStatus::supported, nullptr, ""},
      {true, {14, 8, 8}, GateStatus::below_minimum, "14.8.9", below("14.8.9")},
      {true, {14, 7, 10}, GateStatus::below_minimum, "14.8.9", below("14.8.9")},
      {true, {15, 7, 8}, GateStatus::below_minimum, "15.7.9", below("15.7.9")},
      {true, {26, 6, 1}, GateStatus::below_minimum, "26.6.2", below("26.6.2")},
      {true, {13, 7, 5}, GateStatus::below_minimum, "14.8.9", below("14.8.9")},
      {true, {12, 0, 0}, GateStatus::below_minimum, "14.8.9", below("14.8.9")},
      {true, {16, 0, 0}, GateStatus::unrecognized, nullptr, kUnrecognizedMessage},
      {true, {25, 9, 9}, GateStatus::unrecognized, nullptr, kUnrecognizedMessage},
      {true, {27, 0, 0}, GateStatus::unrecognized, nullptr, kUnrecognizedMessage},
      {false, {26, 6, 2}, GateStatus::unchecked, nullptr, kUncheckedMessage},
      {true, {0, 0, 0}, GateStatus::unchecked, nullptr, kUncheckedMessage},
      {true, {14, -1, 0}, GateStatus::unchecked, nullptr, kUncheckedMessage},
      {true, {14, 8, -9}, GateStatus::unchecked, nullptr, kUncheckedMessage},
      {true, {-14, 8, 9}, GateStatus::unchecked, nullptr, kUncheckedMessage},
      {true, {13, 0, 0}, GateStatus::below_minimum, "14.8.9", below("14.8.9")},
      {true, {1, 0, 0}, GateStatus::below_minimum, "14.8.9", below("14.8.9")},
  };
  for (const auto& c : cases) {
    const MacosGate gate = decide_macos_gate(c.read_ok, c.running);
    // The label names the version and marks a failed read, so a failing case can be told apart.
    const std::string label = version_text(c.running) + (c.read_ok ? "" : " (read failed)");
    EXPECT_EQ(gate.status, c.status) << label;
    const auto record = os_support_record(gate);
    // supported is true only for the supported status, and minimum_required is null except for
    // below_minimum.
    EXPECT_EQ(record["supported"], c.status == GateStatus::supported) << label;
    EXPECT_EQ(record["status"], gate_status_name(c.status)) << label;
    EXPECT_EQ(record["minimum_required"],
              c.minimum ? nlohmann::json(c.minimum) : nlohmann::json(nullptr))
        << label;
    EXPECT_EQ(record["message"], c.message) << label;
  }
}

TEST(MacosGate, EveryMajorWithoutABaselineAbove13IsUnrecognized) {
  for (std::int64_t major = 16; major <= 25; ++major) {
    EXPECT_EQ(decide_macos_gate(true, {major, 0, 0}).status, GateStatus::unrecognized) << major;
    // A high minor and patch do not give a major without a baseline one.
    EXPECT_EQ(decide_macos_gate(true, {major, 99, 99}).status, GateStatus::unrecognized) << major;
  }
  for (std::int64_t major : {27, 100}) {
    EXPECT_EQ(decide_macos_gate(true, {major, 0, 0}).status, GateStatus::unrecognized) << major;
  }
  EXPECT_EQ(decide_macos_gate(true, {14, 99, 0}).status, GateStatus::supported);
  // 26.5.99 is below 26.6.2: minor 5 against 6 decides before the patch is looked at.
  EXPECT_EQ(decide_macos_gate(true, {26, 5, 99}).status, GateStatus::below_minimum);
}

TEST(MacosGate, ReportsTheRunningVersion) {
  // nlohmann::json keeps object keys sorted, so the dump lists them alphabetically and the whole
  // string can be compared.
  EXPECT_EQ(
      os_support_record(decide_macos_gate(true, {15, 7, 9})).dump(),
      R"({"macos_version":"15.7.9","message":"","minimum_required":null,"status":"supported","supported":true})");
  const MacosGate failed = decide_macos_gate(false, {15, 7, 9});
  // A failed read discards the reported version and stores -1 in each part, which the record
  // reports as "unknown".
  EXPECT_EQ(failed.running, (OsVersion{-1, -1, -1}));
  EXPECT_EQ(os_support_record(failed)["macos_version"], "unknown");
  // A zero major is reported as "unknown" even when the read succeeded.
  EXPECT_EQ(os_support_record(decide_macos_gate(true, {0, 1, 2}))["macos_version"], "unknown");
}

}  // namespace
}  // namespace orvane::shell
