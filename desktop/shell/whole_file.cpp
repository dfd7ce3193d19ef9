/*
 * Reads a file whole with POSIX reads in 16 KiB chunks. Replaces a file by writing a ".tmp"
 * sibling, syncing it, renaming it over the target and then syncing the folder; write_all and
 * sync_folder serve the replace path.
 */
#include "desktop/shell/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvane::shell {
namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure so the loop cannot spin without progress; any error
    // other than EINTR fails too.
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT means absent; any other open error, such as a permission denial, counts as
    // unreadable.
    return std::unexpected(errno == ENOENT ? FileFailure::absent : FileFailure::unreadable);
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::unexpected(FileFailure::unreadable);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool replace_whole_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path temporary = path;
  // For "state.json" the temporary is "state.tmp"; a name without an extension gets ".tmp"
  // appended.
  temporary.replace_extension(".tmp");
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  // The descriptor is closed even after a failed write or sync, and a failed close also fails the
  // replace.
  if (::close(fd) != 0 || !written) return false;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return false;
  // The new file is in place; syncing the folder only makes the rename durable sooner.
  sync_folder(path.parent_path());
  return true;
}

}  // namespace orvane::shell
