// A one-slot wake-up. signal() wakes the longest-waiting task, or, when nobody waits, stores a
// single wake-up that the next wait() consumes at once; further signals while one is stored
// change nothing.
#pragma once

#include <memory>

#include "platform/runtime/asio.h"

namespace orvane::runtime {

class Notifier {
 public:
  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Any thread; never blocks beyond a short internal lock.
  void signal();

  // Returns at once when a wake-up is stored, consuming it; else suspends until signalled.
  // Cancellable (e.g. as the losing side of `||`): a wait cancelled while suspended consumes
  // nothing. One that had already been woken when its rival won keeps the wake-up it took;
  // the caller is running its pass anyway.
  asio::awaitable<void> wait();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orvane::runtime
