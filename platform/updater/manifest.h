// The update manifest the backend serves:
//
//   {"version": "0.1.7", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64>"}}}
//
// "notes" and "pub_date" may be absent or null; other platforms' entries are not read.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/updater/version.h"

namespace orvane::updater {

inline constexpr std::string_view kPlatformKey = "linux-x86_64";

struct Offer {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, as the manifest gives it
  std::string url;                      // the package address, not yet checked
  std::string signature;                // Base64 of the minisign signature file
  nlohmann::json entry;                 // the manifest as read
};

// Nothing when the manifest's version is not newer than `running` or it has no entry for this
// platform; an error when the text is not such a manifest.
std::expected<std::optional<Offer>, std::string> read_manifest(std::string_view text,
                                                               const Version& running);

}  // namespace orvane::updater
