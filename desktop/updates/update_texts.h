// What the two update commands answer when they fail.
#pragma once

#include <string_view>

namespace orvane::updates {

// Answered by both the check and the install while the other holds the updates lock.
inline constexpr std::string_view kAlreadyRunning = "An update operation is already running.";
// Only when the check runs past kCheckDeadline.
inline constexpr std::string_view kCheckTimedOut = "The update check timed out. Try again.";
inline constexpr std::string_view kCheckFailed =
    "Could not check for updates. Try again when you are online.";
// When the configuration lacks a non-empty endpoints array with a string first.
inline constexpr std::string_view kMissingEndpoint = "Missing update endpoint.";
inline constexpr std::string_view kAddressRefused =
    "The update package address was not recognized.";
// Also answered after a mismatched version has dropped the offer.
inline constexpr std::string_view kCheckFirst = "Check for updates before installing.";
inline constexpr std::string_view kCheckExpired =
    "The update check expired. Check again before installing.";
inline constexpr std::string_view kConfirmFailed =
    "Could not confirm this update. Check again when you are online.";
// Confirmation found no offer, or one that differs in version, URL or signature.
inline constexpr std::string_view kNoLongerOffered =
    "This update is no longer offered. Check for updates again.";
// Covers both a failed download and a failed verification.
inline constexpr std::string_view kDownloadFailed =
    "The update could not be downloaded or verified. Your current app is unchanged; try again.";
inline constexpr std::string_view kInstallFailed =
    "The update could not be installed. Quit and reopen the app, then try again.";

}  // namespace orvane::updates
