#pragma once
// Shared state handed to command handlers, one value per type. The application manages its
// state once (after set-up has built it); handlers look it up on every call, so a call that
// arrives before the state exists finds nothing instead of a half-built value.

#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace orvane::shell {

class StateRegistry {
 public:
  // Returns false (and keeps the first value) when a value of this type is already managed.
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    std::scoped_lock lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The managed value of this type, or null when there is none.
  template <typename T>
  std::shared_ptr<T> get() const {
    std::scoped_lock lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::any> values_;
};

}  // namespace orvane::shell
