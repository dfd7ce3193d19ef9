// The placement fields a creative is shown from, read strictly from the reserved placement.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::delivery {

struct CreativeFields {
  std::string placement_id;  // exactly as received
  std::string headline;
  std::string background;                        // "#" and six hexadecimal digits, as received
  std::array<std::uint8_t, 3> background_rgb{};  // red, green, blue
  std::optional<std::string> image_url;          // present when "image_url" is a string
  bool cover = false;                            // "image_fit" is "cover"
};

// Checks, in this order: "id" (a string, else "Invalid ad."; a UUID, else "The operation could
// not be completed."), then "headline" and "background" of "creative" (strings, a headline of
// at most 40 characters without control characters, a background of "#" and six hexadecimal
// digits; else "Invalid ad."). A placement or creative that is not an object has no fields.
std::expected<CreativeFields, std::string> read_creative_fields(const nlohmann::json& placement);

}  // namespace orvane::delivery
