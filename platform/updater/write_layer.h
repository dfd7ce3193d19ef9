// The calls that decide what of an install survives a power cut: flushing a file or a folder to
// the disk, and renaming an entry over another. The install goes through this layer, so tests
// can count and order them.
#pragma once

#include <filesystem>

namespace orvane::updater {

class WriteLayer {
 public:
  virtual ~WriteLayer() = default;
  // fsync of an open file or folder.
  virtual bool flush(int fd) const;
  virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
};

// The system's own calls.
const WriteLayer& system_writes();

// Opens the folder (never through a link at its end) and flushes it: its entries, as created,
// renamed or removed, reach the disk.
bool flush_folder(const WriteLayer& writes, const std::filesystem::path& folder);

}  // namespace orvane::updater
