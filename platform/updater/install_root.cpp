#include "platform/updater/install_root.h"

#include <fcntl.h>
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
  std::error_code error;
  const fs::path running = fs::read_symlink(root_ / "current", error);
  if (error || running.parent_path() != "versions") {
    return std::unexpected("the install root has no current version");
  }
  if (auto kept = point("previous", running.filename().string()); !kept) return kept;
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
  std::error_code error;
  const fs::path previous = fs::read_symlink(root_ / "previous", error);
  if (error || !point("current", previous.filename().string())) return Start::on_trial;
  fs::remove(trial, error);
  return Start::rolled_back;
}

void InstallRoot::confirm_start() const {
  std::error_code error;
  fs::remove(root_ / kTrialFile, error);
}

}  // namespace orvane::updater
