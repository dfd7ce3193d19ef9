/*
 * Implements waiting on a transfer's shared state, failing it, and the owner that withdraws it. A
 * wait either completes at once or parks a single completion with the state it wants; `fail` marks
 * the end and hands that completion out when it is now satisfied, and `cancel` aborts it only when
 * its id still matches. `await_state` bounds a wait by a deadline and turns a time-out or a
 * cancellation into a failure of the transfer. `Running` withdraws its transfer when dropped or
 * assigned over.
 */
#include "platform/http/transfer.h"

#include <boost/system/system_error.hpp>
#include <utility>

#include "platform/http/engine.h"

namespace orvane::http::detail {

using Completion = runtime::detail::PendingCompletion<boost::system::error_code>;

bool Transfer::satisfies(Want what) const {
  switch (what) {
    case Want::head:
      return ended || head.has_value();
    case Want::data:
      return ended || !body.empty();
    case Want::end:
      return ended;
  }
  // Reached only for a value outside the three enumerators, which then never blocks a waiter.
  return true;
}

Completion Transfer::take_satisfied_waiter() {
  // Clearing `want` frees the slot, so a later `cancel` carrying the old id returns early.
  if (!want || !satisfies(*want)) return {};
  want.reset();
  return std::move(waiter);
}

asio::awaitable<void> Transfer::wait(Want what) {
  // The initiation captures `this`: the awaiting frame keeps the transfer alive, and the
  // transfer holds the frame only until it wakes or cancels the waiter.
  auto initiate = [this](auto handler, Want what) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    Completion done(std::move(handler));
    std::unique_lock lock(mutex);
    // The check runs under the lock before parking, so a change made by the curl thread cannot
    // slip in between; completion happens after unlocking.
    if (satisfies(what)) {
      lock.unlock();
      done.complete({});
      return;
    }
    // A fresh id per parked waiter keeps a late cancellation of an earlier wait from aborting this
    // one.
    auto id = ++waiter_id;
    runtime::detail::on_cancel(slot, shared_from_this(), id);
    want = what;
    waiter = std::move(done);
  };
  return asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      std::move(initiate), asio::use_awaitable, what);
}

void Transfer::cancel(std::uint64_t id) {
  Completion done;
  {
    std::lock_guard lock(mutex);
    if (!want || waiter_id != id) return;
    want.reset();
    done = std::move(waiter);
  }
  done.complete(runtime::detail::aborted());
}

void Transfer::fail(Error failure) {
  Completion done;
  {
    std::lock_guard lock(mutex);
    // The first failure or end wins; later calls change nothing.
    if (ended) return;
    ended = true;
    error = std::move(failure);
    done = take_satisfied_waiter();
  }
  if (done) done.complete({});
}

asio::awaitable<Result<void>> await_state(runtime::Clock& clock, runtime::Instant deadline,
                                          Transfer& transfer, Transfer::Want what) {
  bool late = clock.now() >= deadline;
  std::optional<Error> failure;
  {
    std::lock_guard lock(transfer.mutex);
    // Past the deadline only what has fully arrived still counts.
    if (transfer.ended || (!late && transfer.satisfies(what))) co_return Result<void>{};
  }
  try {
    // A false result from `with_deadline` is taken as the deadline passing first.
    if (late || !co_await runtime::with_deadline(clock, deadline, transfer.wait(what))) {
      failure = Error{ErrorCode::timed_out, "the request's time-out passed"};
    }
  } catch (const boost::system::system_error& e) {
    // Other system errors propagate unchanged.
    if (e.code() != asio::error::operation_aborted) throw;
    failure = Error{ErrorCode::cancelled, "the request was cancelled"};
  }
  if (failure) {
    transfer.fail(*failure);
    co_return std::unexpected(std::move(*failure));
  }
  co_return Result<void>{};
}

Running::Running(std::shared_ptr<Engine> engine, std::shared_ptr<Transfer> transfer)
    : engine_(std::move(engine)), transfer_(std::move(transfer)) {}

Running& Running::operator=(Running&& other) noexcept {
  if (this != &other) {
    // The transfer held now is withdrawn before the other's is taken over.
    withdraw();
    engine_ = std::move(other.engine_);
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}

Running::~Running() { withdraw(); }

void Running::withdraw() {
  if (engine_ && transfer_) engine_->withdraw(std::move(transfer_));
  engine_.reset();
  transfer_.reset();
}

}  // namespace orvane::http::detail
