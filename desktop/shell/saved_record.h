// The record that survives restarts, "production-preferences.json": the device identity, the
// account it was last used with, the delivery preferences and the time of the last display.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/preferences.h"
#include "platform/runtime/short_lock.h"

namespace orvane::shell {

inline constexpr std::string_view kSavedRecordFileName = "production-preferences.json";
// Where start-up keeps the last record it could not use.
inline constexpr std::string_view kUnusableRecordFileName = "production-preferences.unusable.json";

struct Saved {
  std::string device_id;
  std::optional<std::string> account_id;
  core::Preferences preferences;
  std::uint64_t last_ad_shown_at_ms = 0;  // wall clock, ms since the epoch; 0: nothing shown

  friend bool operator==(const Saved&, const Saved&) = default;
};

// Nothing when the text is not a usable record; never an error text (every failure means
// starting afresh).
std::optional<Saved> read_saved_record(std::string_view text);

// The record's file as start-up finds it: absent, a record, or unusable (there, but it cannot
// be read or holds no usable record).
struct FoundRecord {
  std::optional<Saved> record;
  bool unusable = false;
};
FoundRecord find_saved_record(const std::filesystem::path& path);

// The record in the file; nothing when the file is absent or unusable.
std::optional<Saved> read_saved_record_file(const std::filesystem::path& path);

// Moves an unusable record's file to kUnusableRecordFileName beside it, over the one an
// earlier start kept, and makes it readable by its owner only, so that the fresh record does
// not overwrite it. False when it could not be moved.
bool set_aside_unusable_record(const std::filesystem::path& path);

// What start-up keeps: a record that could not be read gives a fresh identity; one whose only
// fault is invalid preferences keeps its identity and account and takes the defaults.
Saved repair_saved_record(std::optional<Saved> read, std::string fresh_device_id);

// Two-space indented JSON, keys in declared order, no line break after the closing brace.
// Fails when a text in the record is not UTF-8.
std::expected<std::string, std::string> serialise_saved_record(const Saved& saved);

// Writes through the ".tmp" sibling and a rename; the temporary file is flushed to disk before
// the rename and the folder after it, so a crash leaves the old record or the new one, whole.
// The caller holds the lock over `saved`.
std::expected<void, std::string> write_saved_record(const std::filesystem::path& path,
                                                    const Saved& saved);

std::expected<void, std::string> persist_preferences(runtime::ShortLock<Saved>& saved,
                                                     const std::filesystem::path& path);

}  // namespace orvane::shell
