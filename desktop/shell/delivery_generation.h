// The delivery switch and its change counter in one atomic word.
//
// Bit 0 says whether delivery is enabled; every change adds 2, so work captured under an older
// value can tell that it is stale. Additions wrap modulo 2^64.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvane::shell {

class DeliveryGeneration {
 public:
  explicit DeliveryGeneration(std::uint64_t initial = 0) : value_(initial) {}

  static constexpr bool is_enabled(std::uint64_t value) { return (value & 1u) != 0; }

  std::uint64_t read() const { return value_.load(); }

  // Pause: bit 0 cleared, then + 2. Answers the new value.
  std::uint64_t pause_step() {
    return update([](std::uint64_t v) { return (v & ~std::uint64_t{1}) + 2; });
  }

  // Enable (bit 0 set, then + 2) only if nothing changed since `expected` was read.
  bool conditional_enable(std::uint64_t expected) {
    return value_.compare_exchange_strong(expected, enabled_value(expected));
  }

  static constexpr std::uint64_t enabled_value(std::uint64_t from) { return (from | 1u) + 2; }

  // Interruption: + 2 while enabled; a paused value is left as it is.
  std::uint64_t interrupt() {
    return update([](std::uint64_t v) { return is_enabled(v) ? v + 2 : v; });
  }

 private:
  template <class Step>
  std::uint64_t update(Step step) {
    std::uint64_t current = value_.load();
    while (!value_.compare_exchange_weak(current, step(current))) {
    }
    return step(current);
  }

  std::atomic<std::uint64_t> value_{0};
};

}  // namespace orvane::shell
