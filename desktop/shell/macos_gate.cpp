/*
 * Compares the reported system version with one reviewed baseline per known major version to
 * choose a gate status. The name, user message and os_support record are then derived from that
 * gate alone. decide_macos_gate is the only place the status is chosen.
 */
#include "desktop/shell/macos_gate.h"

#include <array>

namespace orvane::shell {
namespace {

// The major version a baseline applies to, and the lowest full version accepted for it.
struct Baseline {
  std::int64_t major;
  OsVersion version;
};

// The reviewed security baselines of this release, one per major version.
constexpr std::array<Baseline, 3> kBaselines = {{
    {14, {14, 8, 9}},
    {15, {15, 7, 9}},
    {26, {26, 6, 2}},
}};

}  // namespace

MacosGate decide_macos_gate(bool read_ok, OsVersion running) {
  // Both versions stay at -1, which version_text prints as "unknown".
  if (!read_ok) return {GateStatus::unchecked, OsVersion{}, OsVersion{}};
  // Out-of-range parts also leave the gate unchecked, but the running version is kept.
  if (running.major < 1 || running.minor < 0 || running.patch < 0) {
    return {GateStatus::unchecked, running, OsVersion{}};
  }
  for (const auto& baseline : kBaselines) {
    if (baseline.major != running.major) continue;
    const OsVersion& b = baseline.version;
    // Minor, then patch: against 15.7.9, running 15.7.8 is below the minimum, and 15.8.0 or 15.7.9
    // is supported.
    const bool at_least = running.minor > b.minor || (running.minor == b.minor && running.patch >= b.patch);
    if (at_least) return {GateStatus::supported, running, OsVersion{}};
    return {GateStatus::below_minimum, running, b};
  }
  // Majors 1 to 13 must update to the lowest baseline, 14.8.9; any other unlisted major, such as
  // 16 or 27, is unrecognized.
  if (running.major <= 13) return {GateStatus::below_minimum, running, kBaselines[0].version};
  return {GateStatus::unrecognized, running, OsVersion{}};
}

const char* gate_status_name(GateStatus status) {
  switch (status) {
    case GateStatus::supported:
      return "supported";
    case GateStatus::below_minimum:
      return "below_minimum";
    case GateStatus::unrecognized:
      return "unrecognized";
    case GateStatus::unchecked:
      // Unchecked falls through to the shared return, which also covers any value outside the
      // enum.
      break;
  }
  return "unchecked";
}

std::string version_text(const OsVersion& v) {
  if (v.major < 1 || v.minor < 0 || v.patch < 0) return "unknown";
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

std::string macos_version_gate(const MacosGate& gate) {
  switch (gate.status) {
    case GateStatus::supported:
      return "";
    case GateStatus::below_minimum:
      return "Offers are paused until macOS is updated. Update this Mac to at least macOS " +
             version_text(gate.required) + ", then reopen orvane.";
    case GateStatus::unrecognized:
      return "This orvane release has not reviewed this macOS version yet. Update orvane to "
             "resume offers.";
    case GateStatus::unchecked:
      break;
  }
  return "orvane could not check this Mac's macOS version, so offers are paused. Restart your "
         "Mac and reopen orvane to check again.";
}

nlohmann::json os_support_record(const MacosGate& gate) {
  nlohmann::json record;
  record["supported"] = gate.status == GateStatus::supported;
  record["status"] = gate_status_name(gate.status);
  // An unchecked gate always reports "unknown", even when a running version was read but rejected.
  record["macos_version"] =
      gate.status == GateStatus::unchecked ? "unknown" : version_text(gate.running);
  // The minimum is null for every status but below_minimum, the only one that sets `required`.
  record["minimum_required"] = gate.status == GateStatus::below_minimum
                                   ? nlohmann::json(version_text(gate.required))
                                   : nlohmann::json(nullptr);
  record["message"] = macos_version_gate(gate);
  return record;
}

}  // namespace orvane::shell
