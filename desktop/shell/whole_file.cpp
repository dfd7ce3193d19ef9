#include "desktop/shell/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::shell {

std::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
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

}  // namespace orvane::shell
