/*
 * Holds at most one item in memory, and lets a test choose the Status that reads, writes or
 * removals return. One mutex guards the item and the three failure settings, so a test may change
 * them from any thread.
 */
#include "platform/secrets/memory_store.h"

#include <utility>

namespace orvane::secrets {

void MemoryStore::put_bytes(std::optional<std::string> bytes) {
  std::lock_guard lock(mutex_);
  bytes_ = std::move(bytes);
}

std::optional<std::string> MemoryStore::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void MemoryStore::fail_reads(std::optional<Status> status) {
  std::lock_guard lock(mutex_);
  read_failure_ = status;
}

void MemoryStore::fail_writes(std::optional<Status> status) {
  std::lock_guard lock(mutex_);
  write_failure_ = status;
}

void MemoryStore::fail_removals(std::optional<Status> status) {
  std::lock_guard lock(mutex_);
  removal_failure_ = status;
}

std::expected<std::string, Status> MemoryStore::read_bytes() {
  std::lock_guard lock(mutex_);
  // A chosen failure takes precedence over not_found on an empty store.
  if (read_failure_) return std::unexpected(*read_failure_);
  if (!bytes_) return std::unexpected(Status::not_found);
  return *bytes_;
}

std::expected<void, Status> MemoryStore::write_bytes(std::string_view text) {
  std::lock_guard lock(mutex_);
  // A failed write leaves the held bytes unchanged.
  if (write_failure_) return std::unexpected(*write_failure_);
  bytes_ = std::string(text);
  return {};
}

std::expected<void, Status> MemoryStore::remove_item() {
  std::lock_guard lock(mutex_);
  if (removal_failure_) return std::unexpected(*removal_failure_);
  // Removing from an empty store gives not_found, as reading does.
  if (!bytes_) return std::unexpected(Status::not_found);
  bytes_.reset();
  return {};
}

}  // namespace orvane::secrets
