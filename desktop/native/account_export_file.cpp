#include "desktop/native/account_export_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace orvane::native {
namespace {

// Tries before giving up on finding a free temporary name (each clash is one in 2^64).
constexpr int temporary_name_tries = 8;

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// So that the rename itself survives a crash; a folder that cannot be synced changes nothing.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// ".orvane-export-<16 random hex digits>" in the destination's folder, or none when no
// randomness can be had. Short whatever the destination's name: a name the save panel accepts
// may already be as long as the file system allows.
std::optional<std::filesystem::path> temporary_name(const std::filesystem::path& destination) {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != sizeof random) return std::nullopt;
  char name[32];
  std::snprintf(name, sizeof name, ".orvane-export-%016llx",
                static_cast<unsigned long long>(random));
  return destination.parent_path() / name;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& destination,
                           std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary;
  int fd = -1;
  // Made new, never opened: whatever stands at a name already (a file, a link, a FIFO) is left
  // alone.
  for (int i = 0; i < temporary_name_tries && fd < 0; ++i) {
    std::optional<std::filesystem::path> name = temporary_name(destination);
    if (!name) return false;
    temporary = std::move(*name);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (written && ::rename(temporary.c_str(), destination.c_str()) == 0) {
    sync_folder(destination.parent_path());
    return true;
  }
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace orvane::native
