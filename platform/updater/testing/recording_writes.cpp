/*
 * A test write layer that performs the real flush and rename through WriteLayer and records each
 * call in one list under a mutex, so tests can check which paths were flushed and in what order.
 */
#include "platform/updater/testing/recording_writes.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace orvane::updater::testing {

bool RecordingWrites::flush(int fd) const {
  std::error_code error;
  // Resolved before the flush, while the descriptor is open; if readlink fails, the path is left
  // empty.
  std::filesystem::path flushed =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  // Each event is recorded whether or not the real call succeeded.
  const bool done = WriteLayer::flush(fd);
  std::scoped_lock lock(mutex_);
  events_.push_back({WriteEvent::Kind::flush, std::move(flushed)});
  return done;
}

bool RecordingWrites::rename(const std::filesystem::path& from,
                             const std::filesystem::path& to) const {
  const bool done = WriteLayer::rename(from, to);
  std::scoped_lock lock(mutex_);
  events_.push_back({WriteEvent::Kind::rename, from, to});
  return done;
}

std::vector<WriteEvent> RecordingWrites::events() const {
  std::scoped_lock lock(mutex_);
  // A copy, so the caller reads the events without holding the lock.
  return events_;
}

int RecordingWrites::flushes_of(const std::filesystem::path& path) const {
  std::scoped_lock lock(mutex_);
  return static_cast<int>(std::ranges::count_if(events_, [&](const WriteEvent& event) {
    return event.kind == WriteEvent::Kind::flush && event.path == path;
  }));
}

void RecordingWrites::clear() {
  std::scoped_lock lock(mutex_);
  events_.clear();
}

}  // namespace orvane::updater::testing
