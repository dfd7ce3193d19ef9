/*
 * Validates a reserved placement's JSON before a creative is built from it, copying the accepted
 * values into CreativeFields. The lookup helpers give null for a missing key, a value that is not
 * an object, or a value that is not a string, so absence and a wrong type fail alike. The id is
 * checked first, then the headline's characters and length, then the background colour, which is
 * also parsed into its three bytes. image_url and image_fit are optional and never cause a
 * refusal.
 */
#include "desktop/delivery/creative_fields.h"

#include <charconv>

#include "desktop/delivery/creative_errors.h"
#include "platform/runtime/utf8.h"
#include "platform/runtime/uuid.h"

namespace orvane::delivery {
namespace {

// Counted in Unicode scalars, not bytes: forty two-byte characters (80 bytes) pass, while a
// forty-first character of any size fails.
constexpr std::size_t kMaxHeadlineCharacters = 40;

const nlohmann::json* field(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

const std::string* string_field(const nlohmann::json& object, const char* name) {
  const auto* value = field(object, name);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// C0 controls, DEL and the C1 range; for example tab (0x09), NUL (0x00) or U+0085 all count.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Ill-formed UTF-8 is refused too: the headline is drawn as text.
bool is_acceptable_headline(std::string_view text) {
  std::size_t characters = 0;
  while (!text.empty()) {
    const auto step = runtime::utf8_decode_first(text);
    // The count is raised only after the decode and control checks pass, so the refusal comes at
    // the first character beyond forty.
    if (!step.valid || is_control(step.scalar) || ++characters > kMaxHeadlineCharacters) {
      return false;
    }
    text.remove_prefix(step.length);
  }
  return true;
}

std::optional<std::array<std::uint8_t, 3>> parse_background(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::array<std::uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const char* begin = text.data() + 1 + 2 * i;
    // Each byte is read from exactly two characters. "#1A2B3C" gives {0x1A, 0x2B, 0x3C}. In
    // "#1G2B3C", only "1" parses, end is begin + 1, and the colour is refused.
    auto [end, error] = std::from_chars(begin, begin + 2, rgb[i], 16);
    if (error != std::errc() || end != begin + 2) return std::nullopt;
  }
  return rgb;
}

}  // namespace

std::expected<CreativeFields, std::string> read_creative_fields(const nlohmann::json& placement) {
  // A missing creative reads as null, so the headline and background lookups find nothing and the
  // placement is refused as "Invalid ad."
  const nlohmann::json empty;
  const auto* found_creative = field(placement, "creative");
  const auto& creative = found_creative != nullptr ? *found_creative : empty;

  CreativeFields fields;
  const auto* id = string_field(placement, "id");
  if (id == nullptr) return std::unexpected(std::string(kInvalidAd));
  // A UUID's text holds no NUL, so parsing also keeps NULs out of the id.
  if (!runtime::Uuid::parse(*id)) return std::unexpected(std::string(kOperationFailed));
  fields.placement_id = *id;

  const auto* headline = string_field(creative, "headline");
  const auto* background = string_field(creative, "background");
  if (headline == nullptr || background == nullptr || !is_acceptable_headline(*headline)) {
    return std::unexpected(std::string(kInvalidAd));
  }
  auto rgb = parse_background(*background);
  if (!rgb) return std::unexpected(std::string(kInvalidAd));
  fields.headline = *headline;
  fields.background = *background;
  fields.background_rgb = *rgb;

  if (const auto* image_url = string_field(creative, "image_url")) fields.image_url = *image_url;
  const auto* fit = string_field(creative, "image_fit");
  // Any other string, a non-string or no value at all leaves cover false.
  fields.cover = fit != nullptr && *fit == "cover";
  return fields;
}

}  // namespace orvane::delivery
