#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/secrets/store.h"

namespace orvane::secrets {

// A store in memory for tests, whose failures the test chooses.
class MemoryStore : public Store {
 public:
  // What the store holds, as raw bytes (which need not be text); none for no item.
  void put_bytes(std::optional<std::string> bytes);
  std::optional<std::string> bytes() const;

  // The failure that every later read, write or removal gives; none to succeed again.
  void fail_reads(std::optional<Status> status);
  void fail_writes(std::optional<Status> status);
  void fail_removals(std::optional<Status> status);

 protected:
  std::expected<std::string, Status> read_bytes() override;
  std::expected<void, Status> write_bytes(std::string_view text) override;
  std::expected<void, Status> remove_item() override;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> bytes_;
  std::optional<Status> read_failure_;
  std::optional<Status> write_failure_;
  std::optional<Status> removal_failure_;
};

}  // namespace orvane::secrets
