// For tests: a write layer that makes the system's own calls and records each, in order: a
// flush by the path of what it flushed, a rename by both paths.
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/updater/write_layer.h"

namespace orvane::updater::testing {

struct WriteEvent {
  enum class Kind { flush, rename };
  Kind kind;
  std::filesystem::path path;  // what was flushed, or renamed from
  std::filesystem::path to{};  // a rename's new name

  bool operator==(const WriteEvent&) const = default;
};

class RecordingWrites final : public WriteLayer {
 public:
  bool flush(int fd) const override;
  bool rename(const std::filesystem::path& from, const std::filesystem::path& to) const override;

  std::vector<WriteEvent> events() const;
  int flushes_of(const std::filesystem::path& path) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  mutable std::vector<WriteEvent> events_;
};

}  // namespace orvane::updater::testing
