// The install tree the program runs from:
//
//   <root>/versions/<version>-<id>/bin/orvane   one folder per installed version
//   <root>/current  -> versions/<version>-<id>  the version started
//   <root>/previous -> versions/<version>-<id>  the version before it, kept for rollback
//   <root>/update-trial                          while a new version has not yet confirmed
//                                                 that it started (see below)
//
// Links are replaced by renaming a fresh link over them, so a crash leaves either the old or
// the new one. The trial file names the version on trial; the first start of that version
// marks it started, and a confirmed start removes it. A start that finds its own version
// marked started, unconfirmed, went wrong before: `current` goes back to `previous`.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::updater {

inline constexpr std::string_view kProgramPath = "bin/orvane";

class InstallRoot {
 public:
  // The root whose versions/<name>/bin/orvane `program` (a real path, as /proc/self/exe gives
  // it) is; nothing when the program runs from elsewhere (a build folder, say).
  static std::optional<InstallRoot> of_program(const std::filesystem::path& program);
  explicit InstallRoot(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path program() const { return root_ / "current" / kProgramPath; }

  // A new, empty versions/<version>-<random id> folder.
  std::expected<std::filesystem::path, std::string> new_version_folder(
      std::string_view version) const;

  // Puts the version folder (under versions/) on trial and makes it current; the one current
  // before becomes `previous`.
  std::expected<void, std::string> make_current(const std::filesystem::path& version_folder) const;

  // At start, for the version named `own` (its folder's name): what the trial file says.
  enum class Start { settled, on_trial, rolled_back };
  Start begin_start(std::string_view own) const;
  // The start went well: the trial ends.
  void confirm_start() const;

 private:
  std::expected<void, std::string> point(std::string_view link, std::string_view name) const;

  std::filesystem::path root_;
};

}  // namespace orvane::updater
