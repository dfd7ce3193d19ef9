#include "platform/updater/install_root.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/runtime/entropy.h"
#include "platform/updater/fd.h"

namespace orvane::updater {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTrialFile = "update-trial";
constexpr std::string_view kTrialLockFile = "update-trial.lock";
constexpr std::string_view kRolledBackFile = "rolled-back";
constexpr std::string_view kGivenUpSuffix = ".given-up";
constexpr std::string_view kFreshSuffix = ".new";
constexpr std::string_view kStartedLine = "started";
// The links make_current swaps in; a fresh one is named <link>.new-<id> until it is renamed.
constexpr std::array<std::string_view, 2> kLinks = {"current", "previous"};

std::expected<std::string, std::string> random_id() {
  std::array<std::uint8_t, 6> bytes{};
  if (auto filled = runtime::random_bytes(bytes); !filled) return std::unexpected(filled.error());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (std::uint8_t b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

bool listed(const std::vector<std::string>& lines, std::string_view line) {
  return std::ranges::find(lines, line) != lines.end();
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A version folder is named <version>-<id>; the version may hold hyphens of its own.
std::string version_of(std::string_view name) {
  return std::string(name.substr(0, name.rfind('-')));
}

// Whether `relative` below the open folder is a regular file, every folder on the way opened
// without following a link, and the file itself looked at without following one.
bool regular_file_below(int folder, std::string_view relative) {
  Fd current(::dup(folder));
  while (current.valid()) {
    const auto slash = relative.find('/');
    const std::string part(relative.substr(0, slash));
    if (slash == std::string_view::npos) {
      struct stat info {};
      return ::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISREG(info.st_mode);
    }
    current =
        Fd(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    relative.remove_prefix(slash + 1);
  }
  return false;
}

}  // namespace

bool holds_a_version(const fs::path& folder) {
  const Fd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return opened.valid() && regular_file_below(opened.get(), kProgramPath) &&
         regular_file_below(opened.get(), kDecoderPath);
}

std::optional<InstallRoot> InstallRoot::of_program(const fs::path& program) {
  const fs::path bin = program.parent_path();
  const fs::path version = bin.parent_path();
  const fs::path versions = version.parent_path();
  if (program.filename() != fs::path(kProgramPath).filename() || bin.filename() != "bin" ||
      versions.filename() != "versions") {
    return std::nullopt;
  }
  return InstallRoot(versions.parent_path());
}

std::optional<InstallRoot> InstallRoot::of_launcher(const fs::path& launcher) {
  const fs::path bin = launcher.parent_path();
  if (launcher.filename() != fs::path(kProgramPath).filename() || bin.filename() != "bin") {
    return std::nullopt;
  }
  return InstallRoot(bin.parent_path());
}

std::optional<std::string> InstallRoot::current_name() const { return linked_name("current"); }

std::optional<std::string> InstallRoot::previous_name() const { return linked_name("previous"); }

std::optional<std::string> InstallRoot::linked_name(std::string_view link) const {
  std::error_code error;
  const fs::path target = fs::read_symlink(root_ / link, error);
  if (error || target.parent_path() != "versions") return std::nullopt;
  return target.filename().string();
}

std::expected<fs::path, std::string> InstallRoot::new_version_folder(
    std::string_view version) const {
  auto id = random_id();
  if (!id) return std::unexpected(id.error());
  fs::path folder = root_ / "versions" / (std::string(version) + "-" + *id);
  std::error_code error;
  fs::create_directories(root_ / "versions", error);
  if (error || !fs::create_directory(folder, error) || error) {
    return std::unexpected("cannot create the version folder");
  }
  return folder;
}

bool InstallRoot::replace_file(const fs::path& path, std::string_view text) const {
  const fs::path temporary = path.string() + std::string(kFreshSuffix);
  const Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.valid()) return false;
  return ::write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
         writes_->flush(file.get()) && writes_->rename(temporary, path) &&
         flush_folder(*writes_, path.parent_path());
}

std::expected<void, std::string> InstallRoot::point(std::string_view link,
                                                    std::string_view name) const {
  if (auto swapped = swap_link(link, name); !swapped) return swapped;
  if (!flush_folder(*writes_, root_)) return std::unexpected("cannot flush the install root");
  return {};
}

std::expected<void, std::string> InstallRoot::swap_link(std::string_view link,
                                                        std::string_view name) const {
  auto id = random_id();
  if (!id) return std::unexpected(id.error());
  const fs::path fresh = root_ / (std::string(link) + ".new-" + *id);
  const std::string target = "versions/" + std::string(name);
  if (::symlink(target.c_str(), fresh.c_str()) != 0) {
    return std::unexpected("cannot create a link");
  }
  if (!writes_->rename(fresh, root_ / link)) {
    ::unlink(fresh.c_str());
    return std::unexpected("cannot swap a link");
  }
  return {};
}

std::expected<void, std::string> InstallRoot::make_current(const fs::path& version_folder,
                                                           std::string_view running) const {
  const std::string name = version_folder.filename().string();
  if (!holds_a_version(version_folder)) {
    return std::unexpected("the package holds no program and decoder");
  }
  // `current` may name a version that never ran (an install that did not restart): the
  // version to go back to is the one known to start.
  if (!holds_a_version(root_ / "versions" / running)) {
    return std::unexpected("the running version is not in the install root");
  }
  // The new folder's own entry reaches the disk before anything points at it (its content was
  // flushed as it was unpacked).
  if (!flush_folder(*writes_, root_ / "versions")) {
    return std::unexpected("cannot flush the versions folder");
  }
  if (auto kept = point("previous", running); !kept) return kept;
  // The trial starts before the swap: a crash between them leaves the old version current and
  // a trial file that names another version, which its start ignores.
  if (!replace_file(root_ / kTrialFile, name + "\n")) {
    return std::unexpected("cannot write the trial file");
  }
  if (auto swapped = swap_link("current", name); !swapped) return swapped;
  // Once renamed, `current` names the new version: it is installed, and its folder must stay.
  // A flush that fails is tried again; should it never reach the disk, a power cut brings the
  // old `current` back, with a trial of another version that its start ignores.
  if (!flush_folder(*writes_, root_)) static_cast<void>(flush_folder(*writes_, root_));
  return {};
}

InstallRoot::Start InstallRoot::begin_start(std::string_view own) const {
  const fs::path trial = root_ / kTrialFile;
  const std::vector<std::string> lines = read_lines(trial);
  if (lines.empty() || lines[0] != own) return Start::settled;
  if (lines.size() == 1) {
    const std::string marked = std::string(own) + "\n" + std::string(kStartedLine) + "\n";
    // A mark renamed into place whose flush failed still counts: it is what the file says.
    if (!replace_file(trial, marked) && read_lines(trial).size() == 1) return Start::unmarked;
    return Start::on_trial;
  }
  const bool went_back = roll_back(own);
  end_trial(trial);
  return went_back ? Start::rolled_back : Start::no_previous;
}

bool InstallRoot::on_trial(std::string_view own) const { return trial_version() == own; }

bool InstallRoot::can_roll_back(std::string_view own) const {
  const std::optional<std::string> previous = previous_name();
  return previous && *previous != own && holds_a_version(root_ / "versions" / *previous);
}

void InstallRoot::confirm_start(std::string_view own) const {
  if (trial_version() != own) return;
  end_trial(root_ / kTrialFile);
}

InstallRoot::TrialEnd InstallRoot::give_up_trial(std::string_view own) const {
  // Renaming the file away claims the trial: a confirmation from here on finds none to end.
  const fs::path trial = root_ / kTrialFile;
  const fs::path claimed = trial.string() + std::string(kGivenUpSuffix);
  if (!writes_->rename(trial, claimed)) return TrialEnd::not_on_trial;
  flush_folder(*writes_, root_);
  const std::vector<std::string> lines = read_lines(claimed);
  TrialEnd end = TrialEnd::not_on_trial;
  if (!lines.empty() && lines[0] == own) {
    end = roll_back(own) ? TrialEnd::rolled_back : TrialEnd::no_previous;
  }
  end_trial(claimed);
  return end;
}

bool InstallRoot::rolled_back(std::string_view version) const {
  return listed(read_lines(root_ / kRolledBackFile), version);
}

void InstallRoot::remove_leftovers(std::string_view running) const {
  std::vector<std::string> kept = {std::string(running)};
  if (auto name = current_name()) kept.push_back(*name);
  if (auto name = previous_name()) kept.push_back(*name);
  std::error_code error;
  for (const auto& item : fs::directory_iterator(root_ / "versions", error)) {
    if (listed(kept, item.path().filename().string())) continue;
    fs::remove_all(item.path(), error);
  }
  const std::string fresh_trial = std::string(kTrialFile) + std::string(kFreshSuffix);
  const std::string fresh_record = std::string(kRolledBackFile) + std::string(kFreshSuffix);
  for (const auto& item : fs::directory_iterator(root_, error)) {
    const std::string name = item.path().filename().string();
    const bool fresh_link = std::ranges::any_of(kLinks, [&](std::string_view link) {
      return name.starts_with(std::string(link) + ".new-");
    });
    if (fresh_link || name == fresh_trial || name == fresh_record) fs::remove(item.path(), error);
  }
  // Only the current version's trial counts: one of another is left by an install that never
  // swapped `current`.
  if (auto trial = trial_version(); trial && trial != current_name()) end_trial(root_ / kTrialFile);
}

InstallRoot::TrialLock::~TrialLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<InstallRoot::TrialLock> InstallRoot::lock_trial() const {
  const int fd = ::open((root_ / kTrialLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return TrialLock(fd);
}

std::optional<std::string> InstallRoot::trial_version() const {
  const std::vector<std::string> lines = read_lines(root_ / kTrialFile);
  if (lines.empty()) return std::nullopt;
  return lines[0];
}

bool InstallRoot::roll_back(std::string_view own) const {
  if (!can_roll_back(own)) return false;
  // Recorded before the swap: no version goes back unrecorded.
  const std::string version = version_of(own);
  std::vector<std::string> record = read_lines(root_ / kRolledBackFile);
  if (!listed(record, version)) {
    std::string text;
    record.push_back(version);
    for (const std::string& line : record) text += line + "\n";
    if (!replace_file(root_ / kRolledBackFile, text)) return false;
  }
  return point("current", *previous_name()).has_value();
}

void InstallRoot::end_trial(const fs::path& file) const {
  std::error_code error;
  fs::remove(file, error);
  flush_folder(*writes_, root_);
}

}  // namespace orvane::updater
