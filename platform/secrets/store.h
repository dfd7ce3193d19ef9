#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvane::secrets {

// Why a store could not do what was asked.
enum class Status {
  not_found,    // there is no item
  locked,       // the store is there but locked: using it would need the person
  unavailable,  // no store answers now: no D-Bus, a Secret Service that cannot start, no
                // default keyring, or no answer in time
  absent,       // the bus has no Secret Service and cannot start one: nothing can be kept
  other,        // anything else, including stored bytes that are not UTF-8 text
};

// One secret text kept by the system for this user. Implementations never ask the person for
// anything and never keep the text anywhere but in the store itself. Every call may be made
// from any thread.
class Store {
 public:
  virtual ~Store() = default;

  // The stored text. Bytes that are not UTF-8 (or hold a NUL) answer other.
  std::expected<std::string, Status> read();
  // Adds the item, or replaces its text when it exists. Text that is not UTF-8 (or holds a NUL)
  // is refused with other.
  std::expected<void, Status> write(std::string_view text);
  // Removes the item; an absent item counts as removed.
  std::expected<void, Status> remove();

 protected:
  virtual std::expected<std::string, Status> read_bytes() = 0;
  virtual std::expected<void, Status> write_bytes(std::string_view text) = 0;
  // not_found when there was no item.
  virtual std::expected<void, Status> remove_item() = 0;
};

}  // namespace orvane::secrets
