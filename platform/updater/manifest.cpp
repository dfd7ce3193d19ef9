/*
 * Parses the update manifest text and decides whether it offers a newer release for this platform.
 * Each check returns at its first failure. Json errors get the "manifest: " prefix through
 * refused, and errors found inside "platforms" also get their member names added. The whole top
 * level, including that "platforms" is an object, is checked before the version comparison, so a
 * malformed manifest is an error even when it offers nothing newer. Only the entry under
 * kPlatformKey is opened, and only for a newer version.
 */
#include "platform/updater/manifest.h"

#include "platform/json/object_reader.h"
#include "platform/json/parse.h"
#include "platform/runtime/rfc3339.h"

namespace orvane::updater {
namespace {

std::unexpected<std::string> refused(const json::Error& error) {
  return std::unexpected("manifest: " + error.describe());
}

}  // namespace

std::expected<std::optional<Offer>, std::string> read_manifest(std::string_view text,
                                                               const Version& running) {
  auto document = json::parse(text);
  if (!document) return refused(document.error());
  auto root = json::ObjectReader::open(*document);
  if (!root) return refused(root.error());
  auto version_text = root->required<std::string>("version");
  if (!version_text) return refused(version_text.error());
  auto notes = root->optional<std::optional<std::string>>("notes", std::nullopt);
  if (!notes) return refused(notes.error());
  auto pub_date = root->optional<std::optional<std::string>>("pub_date", std::nullopt);
  if (!pub_date) return refused(pub_date.error());
  // pub_date is only checked as RFC 3339 here; the Offer keeps the text as the manifest gives it,
  // not a parsed value.
  if (*pub_date && !runtime::parse_rfc3339(**pub_date)) {
    return std::unexpected("manifest: pub_date: must be an RFC 3339 date-time");
  }
  auto version = parse_version(*version_text);
  if (!version) return std::unexpected("manifest: version: must be a semantic version");

  auto platforms_value = root->required<nlohmann::json>("platforms");
  if (!platforms_value) return refused(platforms_value.error());
  auto platforms = json::ObjectReader::open(*platforms_value);
  if (!platforms) return refused(platforms.error().in_member("platforms"));
  // Equal versions count as not newer, so a manifest serving the running release yields no offer.
  if (*version <= running) return std::nullopt;
  auto entry_value = platforms->optional<std::optional<nlohmann::json>>(kPlatformKey, std::nullopt);
  if (!entry_value) return refused(entry_value.error().in_member("platforms"));
  if (!*entry_value) return std::nullopt;

  auto entry = json::ObjectReader::open(**entry_value);
  // Member names are added innermost first: the platform key, then "platforms".
  if (!entry) return refused(entry.error().in_member(kPlatformKey).in_member("platforms"));
  auto url = entry->required<std::string>("url");
  if (!url) return refused(url.error().in_member(kPlatformKey).in_member("platforms"));
  auto signature = entry->required<std::string>("signature");
  if (!signature) return refused(signature.error().in_member(kPlatformKey).in_member("platforms"));

  return Offer{.version = std::move(*version_text),
               .notes = std::move(*notes),
               .pub_date = std::move(*pub_date),
               .url = std::move(*url),
               .signature = std::move(*signature),
               .entry = std::move(*document)};
}

}  // namespace orvane::updater
