// A task the engine starts and looks at on later passes without ever awaiting it: a backend
// request or a creative preparation. Dropping the handle (or abort()) cancels the task, so an
// abandoned request really ends, and whatever it produced is destroyed with it.
#pragma once

#include <atomic>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "platform/runtime/asio.h"
#include "platform/runtime/notifier.h"
#include "platform/runtime/spawn.h"

namespace orvane::delivery {

template <typename T>
class RequestTask {
 public:
  RequestTask() = default;
  RequestTask(RequestTask&&) noexcept = default;
  RequestTask& operator=(RequestTask&& other) noexcept {
    if (this != &other) {
      abort();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ~RequestTask() { abort(); }

  // Runs `task` on a strand of its own over `executor`. `wake` is signalled when the task has
  // ended, in every way, once finished() answers true: a wait it ends then finds the result.
  static RequestTask start(const asio::any_io_executor& executor, asio::awaitable<T> task,
                           std::shared_ptr<runtime::Notifier> wake) {
    RequestTask handle;
    auto shared = std::make_shared<Shared>(asio::make_strand(executor));
    Shared& owner = *shared;
    auto done = [shared, wake = std::move(wake)](std::exception_ptr failure, T value) {
      if (failure) {
        if (!cancelled(failure)) runtime::report_task_failure(failure);
      } else {
        shared->result = std::move(value);
      }
      shared->finished.store(true, std::memory_order_release);
      wake->signal();
    };
    asio::co_spawn(owner.strand, std::move(task),
                   asio::bind_cancellation_slot(owner.signal.slot(), std::move(done)));
    handle.shared_ = std::move(shared);
    return handle;
  }

  // A task was started and not yet taken or aborted.
  bool exists() const { return shared_ != nullptr; }
  bool running() const { return shared_ && !shared_->finished.load(std::memory_order_acquire); }
  bool finished() const { return shared_ && shared_->finished.load(std::memory_order_acquire); }

  // Once finished: its result, or nothing when it ended without one. The handle is empty after.
  std::optional<T> take() {
    auto shared = std::move(shared_);
    return std::move(shared->result);
  }

  // Cancels the task if it still runs; the handle is empty after.
  void abort() {
    auto shared = std::move(shared_);
    if (!shared || shared->finished.load(std::memory_order_acquire)) return;
    asio::post(shared->strand,
               [shared] { shared->signal.emit(asio::cancellation_type::terminal); });
  }

 private:
  static bool cancelled(std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const boost::system::system_error& error) {
      return error.code() == asio::error::operation_aborted;
    } catch (...) {
      return false;
    }
  }

  struct Shared {
    explicit Shared(asio::strand<asio::any_io_executor> on) : strand(std::move(on)) {}
    asio::strand<asio::any_io_executor> strand;
    asio::cancellation_signal signal;  // lives until the task's completion has run
    std::optional<T> result;
    std::atomic<bool> finished{false};
  };

  std::shared_ptr<Shared> shared_;
};

}  // namespace orvane::delivery
