// Semantic versions (semver.org 2.0.0) as the update manifest writes them, and their order.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
  // Build metadata is read but plays no part in the order.

  // Precedence: numbers first, then a prerelease before its release, then the prerelease
  // identifiers one by one (numeric ones by value and before alphanumeric ones, the others by
  // bytes; a shorter list first when it is a prefix).
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

// The strict grammar: no leading zeros in numbers, no "v" prefix, no white space.
std::optional<Version> parse_version(std::string_view text);

}  // namespace orvane::updater
