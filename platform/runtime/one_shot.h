// A one-shot channel: a sender that delivers at most one value, and a receiver whose
// receive() gives that value or Closed when the sender was destroyed without sending. The
// value waits for the receiver if it comes first; it is dropped if the receiver is gone.
// Sending works from any thread (the main thread notably); receiving is awaited by a task.
// Its own shared state, not an Asio channel: those lose a buffered value when closed.
#pragma once

#include <boost/system/system_error.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/runtime/asio.h"
#include "platform/runtime/pending_completion.h"

namespace orvane::runtime {

// The sender went away without sending (or the value was already taken).
struct Closed {
  bool operator==(const Closed&) const = default;
};

template <typename T>
using Received = std::expected<T, Closed>;

namespace detail {

template <typename T>
struct OneShotState {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  using Completion = PendingCompletion<boost::system::error_code, Received<T>>;

  std::mutex mutex;
  std::optional<Value> value;
  bool sender_done = false;
  bool receiver_gone = false;
  std::uint64_t next_id = 0;
  std::optional<std::uint64_t> waiter_id;
  Completion waiter;

  static Received<T> received(Value&& value) {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(value);
    }
  }

  // Called once by the sender: with a value on send, without one when destroyed unsent.
  void finish(std::optional<Value> sent) {
    Completion done;
    std::optional<Value> dropped;
    {
      std::lock_guard lock(mutex);
      sender_done = true;
      if (waiter_id) {
        waiter_id.reset();
        done = std::move(waiter);
      } else if (!receiver_gone) {
        value = std::move(sent);
        return;
      } else {
        dropped = std::move(sent);
      }
    }
    // Completions and value destructors run outside the lock.
    if (done) {
      if (sent) {
        done.complete({}, received(std::move(*sent)));
      } else {
        done.complete({}, std::unexpected(Closed{}));
      }
    }
  }

  void cancel(std::uint64_t id) {
    Completion done;
    {
      std::lock_guard lock(mutex);
      if (waiter_id != id) return;
      waiter_id.reset();
      done = std::move(waiter);
    }
    done.complete(aborted(), std::unexpected(Closed{}));
  }
};

}  // namespace detail

template <typename T>
class OneShotReceiver;

template <typename T>
class OneShotSender {
  using State = detail::OneShotState<T>;

 public:
  OneShotSender() = default;
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneShotSender() { close(); }

  // Delivers the value and empties the sender; the receiver never sees Closed afterwards.
  void send(typename State::Value value) && requires(!std::is_void_v<T>) {
    if (auto state = std::move(state_)) state->finish(std::move(value));
  }
  void send() && requires std::is_void_v<T> {
    if (auto state = std::move(state_)) state->finish(std::monostate{});
  }

  // False once sent or moved from.
  explicit operator bool() const { return state_ != nullptr; }

 private:
  template <typename U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> one_shot();
  explicit OneShotSender(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void close() {
    if (auto state = std::move(state_)) state->finish(std::nullopt);
  }

  std::shared_ptr<State> state_;
};

template <typename T>
class OneShotReceiver {
  using State = detail::OneShotState<T>;

 public:
  OneShotReceiver() = default;
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneShotReceiver() { release(); }

  // The sent value (once), or Closed. One receive at a time; a cancelled receive (e.g. the
  // losing side of `||`, or of with_timeout) takes nothing, so a later receive still gets the
  // value. That holds too when the value had already been handed over as the cancellation
  // came, since whoever cancelled would throw it away: the receive gives it back and ends
  // with operation_aborted.
  asio::awaitable<Received<T>> receive() {
    auto got = co_await take();
    asio::cancellation_state cancellation = co_await asio::this_coro::cancellation_state;
    if (got && cancellation.cancelled() != asio::cancellation_type::none) {
      if constexpr (std::is_void_v<T>) {
        give_back(std::monostate{});
      } else {
        give_back(std::move(*got));
      }
      throw boost::system::system_error(detail::aborted());
    }
    co_return got;
  }

 private:
  template <typename U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> one_shot();
  explicit OneShotReceiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

  asio::awaitable<Received<T>> take() {
    auto initiate = [this](auto handler) {  // `this`, not the state: see PendingCompletion
      auto& state = state_;
      auto slot = asio::get_associated_cancellation_slot(handler);
      typename State::Completion done(std::move(handler));
      if (!state) {
        done.complete({}, std::unexpected(Closed{}));
        return;
      }
      std::unique_lock lock(state->mutex);
      if (state->value) {
        auto value = std::move(*state->value);
        state->value.reset();
        lock.unlock();
        done.complete({}, State::received(std::move(value)));
      } else if (state->sender_done || state->waiter_id) {
        lock.unlock();
        done.complete({}, std::unexpected(Closed{}));
      } else {
        auto id = state->next_id++;
        detail::on_cancel(slot, state, id);
        state->waiter_id = id;
        state->waiter = std::move(done);
      }
    };
    return asio::async_initiate<decltype(asio::use_awaitable),
                                void(boost::system::error_code, Received<T>)>(std::move(initiate),
                                                                              asio::use_awaitable);
  }

  // Puts a taken value back, for the next receive.
  void give_back(typename State::Value value) {
    std::lock_guard lock(state_->mutex);
    state_->value = std::move(value);
  }

  // A value that arrives after this point is dropped at once.
  void release() {
    auto state = std::move(state_);
    if (!state) return;
    std::optional<typename State::Value> dropped;
    std::lock_guard lock(state->mutex);
    state->receiver_gone = true;
    dropped = std::move(state->value);
    state->value.reset();
  }

  std::shared_ptr<State> state_;
};

template <typename T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace orvane::runtime
