// The texts a refused creative ends with. The engine drops them after cancelling the placement;
// they are never shown.
#pragma once

#include <string_view>

namespace orvane::delivery {

inline constexpr std::string_view kInvalidAd = "Invalid ad.";
inline constexpr std::string_view kUntrustedImage = "Untrusted image.";
inline constexpr std::string_view kImageUnavailable = "Image unavailable.";
inline constexpr std::string_view kInvalidImage = "Invalid image.";
inline constexpr std::string_view kOperationFailed = "The operation could not be completed.";

}  // namespace orvane::delivery
