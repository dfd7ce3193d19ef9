#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "platform/secrets/store.h"

namespace orvane::secrets {

// The item a store keeps: matched by these two attributes.
struct ItemName {
  std::string service;
  std::string account;
};

// The desktop's Secret Service (org.freedesktop.secrets, through libsecret). It never prompts:
// a locked item or keyring is reported as locked, never unlocked, and a missing default keyring
// is reported as unavailable rather than created (creating one asks for a password); a bus on
// which no Secret Service runs and none can be started is reported as absent. Calls are
// made one at a time, and each gives up, reporting unavailable, once the time-out has passed
// since it was made, its wait for an earlier call included. A write whose change got no answer
// in time reads the item back (within a second time-out) before it answers. A write leaves one
// matching item.
class SecretServiceStore : public Store {
 public:
  SecretServiceStore(ItemName name, std::string label, std::chrono::milliseconds timeout);

 protected:
  std::expected<std::string, Status> read_bytes() override;
  std::expected<void, Status> write_bytes(std::string_view text) override;
  std::expected<void, Status> remove_item() override;

 private:
  ItemName name_;
  std::string label_;
  std::chrono::milliseconds timeout_;
  std::timed_mutex mutex_;
};

}  // namespace orvane::secrets
