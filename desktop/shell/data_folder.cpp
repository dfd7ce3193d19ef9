#include "desktop/shell/data_folder.h"

#include <cstdlib>

namespace orvane::desktop {

std::expected<std::filesystem::path, std::string> data_folder(std::string_view identifier) {
  // XDG: a relative value is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / identifier;
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::unexpected("The home folder cannot be determined.");
  return std::filesystem::path(home) / ".local" / "share" / identifier;
}

}  // namespace orvane::desktop
