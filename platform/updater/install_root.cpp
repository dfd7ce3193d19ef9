#include "platform/updater/install_root.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/runtime/entropy.h"

namespace orvane::updater {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTrialFile = "update-trial";
constexpr std::string_view kTrialLockFile = "update-trial.lock";
constexpr std::string_view kGivenUpSuffix = ".given-up";
constexpr std::string_view kStartedLine = "started";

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

// Writes `text` to a fresh file and renames it over `path`, after it reached the disk.
bool replace_file(const fs::path& path, std::string_view text) {
  const fs::path temporary = path.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  return written && ::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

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

std::optional<std::string> InstallRoot::current_name() const {
  std::error_code error;
  const fs::path target = fs::read_symlink(root_ / "current", error);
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

std::expected<void, std::string> InstallRoot::point(std::string_view link,
                                                    std::string_view name) const {
  auto id = random_id();
  if (!id) return std::unexpected(id.error());
  const fs::path fresh = root_ / (std::string(link) + ".new-" + *id);
  const std::string target = "versions/" + std::string(name);
  if (::symlink(target.c_str(), fresh.c_str()) != 0) {
    return std::unexpected("cannot create a link");
  }
  if (::rename(fresh.c_str(), (root_ / link).c_str()) != 0) {
    ::unlink(fresh.c_str());
    return std::unexpected("cannot swap a link");
  }
  return {};
}

std::expected<void, std::string> InstallRoot::make_current(const fs::path& version_folder) const {
  const std::string name = version_folder.filename().string();
  const std::optional<std::string> running = current_name();
  if (!running) return std::unexpected("the install root has no current version");
  if (auto kept = point("previous", *running); !kept) return kept;
  // The trial starts before the swap: a crash between them leaves the old version current and
  // a trial file that names another version, which its start ignores.
  if (!replace_file(root_ / kTrialFile, name + "\n")) {
    return std::unexpected("cannot write the trial file");
  }
  return point("current", name);
}

InstallRoot::Start InstallRoot::begin_start(std::string_view own) const {
  const fs::path trial = root_ / kTrialFile;
  const std::vector<std::string> lines = read_lines(trial);
  if (lines.empty() || lines[0] != own) return Start::settled;
  if (lines.size() == 1) {
    replace_file(trial, std::string(own) + "\n" + std::string(kStartedLine) + "\n");
    return Start::on_trial;
  }
  if (!roll_back()) return Start::on_trial;
  std::error_code error;
  fs::remove(trial, error);
  return Start::rolled_back;
}

bool InstallRoot::on_trial(std::string_view own) const { return trial_version() == own; }

void InstallRoot::confirm_start(std::string_view own) const {
  if (trial_version() != own) return;
  std::error_code error;
  fs::remove(root_ / kTrialFile, error);
}

bool InstallRoot::give_up_trial(std::string_view own) const {
  // Renaming the file away claims the trial: a confirmation from here on finds none to end.
  const fs::path trial = root_ / kTrialFile;
  const fs::path claimed = trial.string() + std::string(kGivenUpSuffix);
  if (::rename(trial.c_str(), claimed.c_str()) != 0) return false;
  const std::vector<std::string> lines = read_lines(claimed);
  const bool own_trial = !lines.empty() && lines[0] == own;
  if (own_trial) roll_back();
  std::error_code error;
  fs::remove(claimed, error);
  return own_trial;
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

bool InstallRoot::roll_back() const {
  std::error_code error;
  const fs::path previous = fs::read_symlink(root_ / "previous", error);
  return !error && previous.parent_path() == "versions" &&
         point("current", previous.filename().string()).has_value();
}

}  // namespace orvane::updater
