/*
 * Finds the data folder from XDG_DATA_HOME or HOME, then creates it component by component and
 * verifies the result before tightening its mode.
 */
#include "desktop/shell/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvane::desktop {

std::expected<std::filesystem::path, std::string> data_folder(std::string_view identifier) {
  // XDG: a relative value is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    // An unset or relative XDG_DATA_HOME falls through to HOME.
    return std::filesystem::path(xdg) / identifier;
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::unexpected("The home folder cannot be determined.");
  return std::filesystem::path(home) / ".local" / "share" / identifier;
}

std::expected<void, std::string> create_data_folder(const std::filesystem::path& folder) {
  const std::unexpected<std::string> failed("The data folder cannot be created.");
  std::filesystem::path partial;
  // An absolute path yields "/" first, so mkdir runs on "/", "/home", and so on. Existing parents
  // answer EEXIST and keep their modes.
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return failed;
  }
  struct stat info {};
  // lstat does not follow links, so a symlink at the final name fails S_ISDIR.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return failed;
  }
  // The mask includes setuid, setgid and sticky bits; 0755 is changed to 0700.
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return failed;
  return {};
}

}  // namespace orvane::desktop
