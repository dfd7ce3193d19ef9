/*
 * Reads, repairs and writes the record kept across restarts. Start-up calls find_saved_record to
 * classify the file, may move an unusable one aside, and passes what was read to
 * repair_saved_record. write_saved_record and persist_preferences store the result through
 * serialise_saved_record. Reading reports no reasons, and writing reports only the generic
 * sentence.
 */
#include "desktop/shell/saved_record.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>

#include "desktop/shell/whole_file.h"
#include "platform/json/object_reader.h"
#include "platform/json/parse.h"
#include "platform/json/write.h"

namespace orvane::shell {
namespace {

constexpr std::string_view kCouldNotComplete = "The operation could not be completed.";

// What the record is made of; any other member is skipped whatever its value.
constexpr std::array<std::string_view, 4> kMembers = {"device_id", "account_id", "preferences",
                                                      "last_ad_shown_at_ms"};

std::unexpected<std::string> could_not_complete() {
  return std::unexpected(std::string(kCouldNotComplete));
}

}  // namespace

std::optional<Saved> read_saved_record(std::string_view text) {
  // Text that does not parse or is not an object gives no record.
  auto value = json::parse_keeping(text, kMembers);
  if (!value) return std::nullopt;
  auto object = json::ObjectReader::open(*value);
  if (!object) return std::nullopt;

  // A missing account and a missing last display fall back to nothing and 0; any of these reads
  // that fails makes the whole text no record.
  auto device_id = object->required<std::string>("device_id");
  auto account_id = object->optional<std::optional<std::string>>("account_id", std::nullopt);
  const nlohmann::json* preferences_value = object->find("preferences");
  auto last_shown = object->optional<std::uint64_t>("last_ad_shown_at_ms", 0);
  if (!device_id || !account_id || preferences_value == nullptr || !last_shown) {
    return std::nullopt;
  }
  // Preferences that cannot be read also give no record, so repair's default preferences apply
  // only to read preferences that fail validation.
  auto preferences = core::read_preferences(*preferences_value);
  if (!preferences) return std::nullopt;
  return Saved{std::move(*device_id), std::move(*account_id), std::move(*preferences), *last_shown};
}

FoundRecord find_saved_record(const std::filesystem::path& path) {
  const auto text = read_whole_file(path);
  // Only an absent file is not unusable; any other read failure is.
  if (!text) return {std::nullopt, text.error() != FileFailure::absent};
  std::optional<Saved> record = read_saved_record(*text);
  // A file that reads but holds no usable record is unusable.
  const bool unusable = !record;
  return {std::move(record), unusable};
}

std::optional<Saved> read_saved_record_file(const std::filesystem::path& path) {
  return find_saved_record(path).record;
}

bool set_aside_unusable_record(const std::filesystem::path& path) {
  const std::filesystem::path kept = path.parent_path() / kUnusableRecordFileName;
  // The rename replaces a file kept earlier; when it fails, the record stays where it was.
  if (std::rename(path.c_str(), kept.c_str()) != 0) return false;
  // A link's own mode means nothing, and what it points to is not the application's.
  struct stat info {};
  // The chmod result is ignored; the move alone decides the answer.
  if (::lstat(kept.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) ::chmod(kept.c_str(), 0600);
  return true;
}

Saved repair_saved_record(std::optional<Saved> read, std::string fresh_device_id) {
  // With nothing read, the record starts with the fresh identity, no account, default preferences
  // and no display.
  if (!read) return Saved{std::move(fresh_device_id), std::nullopt, core::default_preferences(), 0};
  // Invalid preferences alone keep the identity, account and last display time.
  if (!core::validate_preferences(read->preferences)) {
    read->preferences = core::default_preferences();
  }
  return std::move(*read);
}

std::expected<std::string, std::string> serialise_saved_record(const Saved& saved) {
  nlohmann::ordered_json record;
  record["device_id"] = saved.device_id;
  // A missing account is written as null, which reads back as nothing, so the record round-trips.
  record["account_id"] = saved.account_id ? nlohmann::ordered_json(*saved.account_id)
                                          : nlohmann::ordered_json(nullptr);
  record["preferences"] = core::preferences_to_json(saved.preferences);
  record["last_ad_shown_at_ms"] = saved.last_ad_shown_at_ms;
  return json::write(record, json::Layout::indented);
}

std::expected<void, std::string> write_saved_record(const std::filesystem::path& path,
                                                    const Saved& saved) {
  const auto text = serialise_saved_record(saved);
  // A serialising failure and a write failure give the same generic sentence.
  if (!text) return could_not_complete();
  if (!replace_whole_file(path, *text)) return could_not_complete();
  return {};
}

std::expected<void, std::string> persist_preferences(runtime::ShortLock<Saved>& saved,
                                                     const std::filesystem::path& path) {
  // The lock is held across the whole disk write, which meets write_saved_record's precondition;
  // other users of the record wait until it ends.
  return saved.with([&](const Saved& record) { return write_saved_record(path, record); });
}

}  // namespace orvane::shell
