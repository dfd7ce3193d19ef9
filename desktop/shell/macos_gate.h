// Whether offers may be shown on this system's release, decided once at start-up from the
// version the native layer reports.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::shell {

struct OsVersion {
  std::int64_t major = -1;
  std::int64_t minor = -1;
  std::int64_t patch = -1;
  friend bool operator==(const OsVersion&, const OsVersion&) = default;
};

enum class GateStatus : std::uint8_t { supported = 0, below_minimum = 1, unrecognized = 2, unchecked = 3 };

struct MacosGate {
  GateStatus status = GateStatus::unchecked;
  OsVersion running;
  OsVersion required;  // meaningful only with below_minimum
};

// `read_ok` false means the version could not be read at all.
MacosGate decide_macos_gate(bool read_ok, OsVersion running);

const char* gate_status_name(GateStatus status);

// "14.8.9", or "unknown" when the major is below 1 or the minor or patch is negative.
std::string version_text(const OsVersion& version);

// The gate's message; empty when supported.
std::string macos_version_gate(const MacosGate& gate);

// The "os_support" record of the application information.
nlohmann::json os_support_record(const MacosGate& gate);

}  // namespace orvane::shell
