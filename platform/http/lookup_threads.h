// The threads the client looks host names up on. The system resolver cannot be interrupted,
// so a lookup whose request gave up (past its time-out, or cancelled) leaves the pool: its
// thread finishes alone, drops the answer and ends, and the lookups after it get another
// thread. Those abandoned threads are bounded; while the bound is reached, a new lookup fails
// at once. Nothing here ever waits for the resolver, stop() included: every thread is
// detached and holds shared ownership of what it touches, never of the pool's owner.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/error.h"
#include "platform/http/lookup.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/one_shot.h"

namespace orvane::http::detail {

using Found = std::expected<std::vector<std::string>, std::string>;

class LookupThreads {
  struct Shared;
  struct Job;

 public:
  // A lookup on its way. Dropping it before its answer came abandons the lookup.
  class Pending {
   public:
    Pending(Pending&&) noexcept = default;
    Pending& operator=(Pending&&) noexcept = delete;
    ~Pending();

    // The lookup's result, or Closed when the lookup threw (reported under the task failure
    // policy) or the pool stopped.
    asio::awaitable<runtime::Received<Found>> answer() { return answer_.receive(); }

   private:
    friend class LookupThreads;
    Pending(std::shared_ptr<Shared> shared, std::shared_ptr<Job> job,
            runtime::OneShotReceiver<Found> answer);

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Job> job_;
    runtime::OneShotReceiver<Found> answer_;
  };

  // At most `threads` lookups run at once for requests still waiting, and a queued lookup
  // starts only while the abandoned ones still running and those running for a request are
  // fewer than `abandoned_bound` (else it fails), so abandoned ones never pass that bound.
  // Threads start as lookups need them.
  LookupThreads(unsigned threads, unsigned abandoned_bound);
  ~LookupThreads();  // stops
  LookupThreads(const LookupThreads&) = delete;
  LookupThreads& operator=(const LookupThreads&) = delete;

  // Queues the lookup of `host`. Fails with cancelled once stopped, and with connect_failed
  // while the abandoned lookups are at their bound (or no thread could be started); a queued
  // one that may not start answers "too many name lookups hang".
  Result<Pending> submit(Lookup lookup, std::string host);

  // Lookups still queued or running end unanswered (Closed) at once; those running are left
  // to finish on their own. Idempotent.
  void stop();

 private:
  // Starts threads for the queued lookups no free thread will take, up to the pool's size.
  // Called with the lock held.
  static void staff(const std::shared_ptr<Shared>& shared);
  // A thread of the pool: takes lookups until stopped, or until the one it runs is abandoned.
  static void serve(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace orvane::http::detail
