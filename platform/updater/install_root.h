// The install tree the program runs from:
//
//   <root>/bin/orvane                            the launcher people start (it runs `current`)
//   <root>/versions/<version>-<id>/bin/orvane   one folder per installed version
//   <root>/current  -> versions/<version>-<id>  the version started
//   <root>/previous -> versions/<version>-<id>  the version before it, kept for rollback
//   <root>/update-trial                          while a new version has not yet confirmed
//                                                 that it started (see below)
//   <root>/update-trial.lock                     held by the launcher watching a trial
//   <root>/rolled-back                           the versions rolled back here, one a line
//
// Links are replaced by renaming a fresh link over them, so a crash leaves either the old or
// the new one; each rename is flushed to the disk (the folder it happened in) before the next
// step, so a power cut does too. The trial file names the version on trial; the launcher marks
// it started when it first runs that version, and the version's confirmed start removes it. A
// start that finds its own version marked started, unconfirmed, went wrong before: `current`
// goes back to `previous`, and the version is recorded as rolled back, never to be offered
// again.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/updater/write_layer.h"

namespace orvane::updater {

inline constexpr std::string_view kProgramPath = "bin/orvane";
inline constexpr std::string_view kDecoderPath = "bin/libexec/ArtDecoder";

// Whether `folder` holds the program and its decoder as regular files, each reached without
// following a link.
bool holds_a_version(const std::filesystem::path& folder);

class InstallRoot {
 public:
  // The root whose versions/<name>/bin/orvane `program` (a real path, as /proc/self/exe gives
  // it) is; nothing when the program runs from elsewhere (a build folder, say).
  static std::optional<InstallRoot> of_program(const std::filesystem::path& program);
  // The root whose bin/orvane `launcher` (a real path) is.
  static std::optional<InstallRoot> of_launcher(const std::filesystem::path& launcher);
  explicit InstallRoot(std::filesystem::path root, const WriteLayer& writes = system_writes())
      : root_(std::move(root)), writes_(&writes) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path launcher() const { return root_ / kProgramPath; }
  std::filesystem::path program() const { return root_ / "current" / kProgramPath; }
  std::filesystem::path previous_program() const { return root_ / "previous" / kProgramPath; }
  // The folder name `current` points at; nothing when it points nowhere under versions/.
  std::optional<std::string> current_name() const;

  // A new, empty versions/<version>-<random id> folder.
  std::expected<std::filesystem::path, std::string> new_version_folder(
      std::string_view version) const;

  // Puts the version folder (under versions/, holding a version) on trial and makes it
  // current; `running` (the folder name of the version that runs the install) becomes
  // `previous`. Succeeds once `current` was renamed, even when its flush failed: the version
  // is installed then. An error leaves `current` as it was.
  std::expected<void, std::string> make_current(const std::filesystem::path& version_folder,
                                                std::string_view running) const;

  // At start, for the version named `own` (its folder's name): what the trial file says. A
  // version that failed its trial without a previous version that can start (no_previous)
  // ends its trial and starts as settled: there is nothing else to run. unmarked: on trial,
  // but its start could not be marked (a full disk, say), so a failure of this start would
  // go unnoticed; the trial stays for a later start.
  enum class Start { settled, on_trial, rolled_back, no_previous, unmarked };
  Start begin_start(std::string_view own) const;
  // Whether `own` is still on trial: neither confirmed nor given up.
  bool on_trial(std::string_view own) const;
  // Whether a failed trial of `own` could go back: `previous` names another version folder
  // that holds a version.
  bool can_roll_back(std::string_view own) const;
  // The start of `own` went well: its trial ends (a trial of another version stays).
  void confirm_start(std::string_view own) const;
  // The start of `own` took too long: its trial ends and `current` goes back to `previous` at
  // once, when it can. not_on_trial when the trial had ended meanwhile (a confirmation came
  // first).
  enum class TrialEnd { not_on_trial, rolled_back, no_previous };
  TrialEnd give_up_trial(std::string_view own) const;

  // Whether this version text was rolled back here.
  bool rolled_back(std::string_view version) const;
  // After a successful start of `running` (a folder name): removes every version folder but the
  // current, the previous and the running one, and the links and trial files that interrupted
  // installs left (a trial of a version that is not current among them).
  void remove_leftovers(std::string_view running) const;

  // The launcher watching a trial holds this lock, so a second start meanwhile leaves the
  // trial alone. Released with the object.
  class TrialLock {
   public:
    explicit TrialLock(int fd) : fd_(fd) {}
    TrialLock(TrialLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TrialLock& operator=(TrialLock&&) = delete;
    ~TrialLock();

   private:
    int fd_;
  };
  // Nothing when another launcher holds it, or it cannot be taken.
  std::optional<TrialLock> lock_trial() const;

 private:
  std::optional<std::string> trial_version() const;
  std::optional<std::string> previous_name() const;
  // The folder name the link points at under versions/.
  std::optional<std::string> linked_name(std::string_view link) const;
  // `current` back to `previous`, with `own`'s version recorded as rolled back first.
  bool roll_back(std::string_view own) const;
  // The trial file removed, durably.
  void end_trial(const std::filesystem::path& file) const;

  // The link renamed to name versions/<name>, then the root flushed.
  std::expected<void, std::string> point(std::string_view link, std::string_view name) const;
  // The same without the flush.
  std::expected<void, std::string> swap_link(std::string_view link, std::string_view name) const;
  // Writes `text` to a fresh file, flushed, and renames it over `path`, flushed too.
  bool replace_file(const std::filesystem::path& path, std::string_view text) const;

  std::filesystem::path root_;
  const WriteLayer* writes_;
};

}  // namespace orvane::updater
