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

  // Waits for a wake-up or for `other`, whichever comes first; the loser is withdrawn as with
  // `wait() || other`. True when woken. Unlike `||`, a wait withdrawn while suspended ends
  // without an exception, so a loop woken by a timer pays no throw per round. An exception
  // from `other` passes through, as does a cancellation of the caller.
  asio::awaitable<bool> wait_or(asio::awaitable<void> other);

 private:
  // wait() for any completion token, completing with operation_aborted when withdrawn; used
  // in notifier.cpp only.
  template <typename Token>
  auto async_wait(Token&& token);

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orvane::runtime
