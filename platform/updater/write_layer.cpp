#include "platform/updater/write_layer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace orvane::updater {

bool WriteLayer::flush(int fd) const { return ::fsync(fd) == 0; }

bool WriteLayer::rename(const std::filesystem::path& from, const std::filesystem::path& to) const {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

const WriteLayer& system_writes() {
  static const WriteLayer writes;
  return writes;
}

bool flush_folder(const WriteLayer& writes, const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = writes.flush(fd);
  ::close(fd);
  return flushed;
}

}  // namespace orvane::updater
