/*
 * Keeps the test clock in a shared State: current uptime, the wall-clock base and offset, and
 * pending sleeps keyed by deadline. sleep_until() completes at once or files its completion there.
 * advance() takes the due sleeps one at a time and polls the task context after each, so woken
 * tasks can set new sleeps before the next is taken.
 */
#include "platform/runtime/manual_clock.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/runtime/pending_completion.h"

namespace orvane::runtime {

using SleepCompletion = detail::PendingCompletion<boost::system::error_code>;

struct ManualClock::State {
  mutable std::mutex mutex;
  Instant now{};
  // The wall clock reads wall_base plus the uptime that passed since uptime_base.
  WallTime wall_base = std::chrono::sys_days(std::chrono::year(2026) / 1 / 1);
  Instant uptime_base{};
  std::chrono::minutes utc_offset{0};
  std::uint64_t next_id = 0;
  // Keyed by (deadline, id); ids rise with each sleep, so equal deadlines come out in the order
  // they were set.
  std::map<std::pair<Instant, std::uint64_t>, SleepCompletion> sleeps;

  void cancel(std::uint64_t id) {
    SleepCompletion done;
    {
      std::lock_guard lock(mutex);
      // Linear search by id, since the map is ordered by deadline first; a sleep already taken is
      // not found, and nothing completes.
      for (auto it = sleeps.begin(); it != sleeps.end(); ++it) {
        if (it->first.second == id) {
          done = std::move(it->second);
          sleeps.erase(it);
          break;
        }
      }
    }
    if (done) done.complete(detail::aborted());
  }

  // The earliest sleep due by `target`, with the clock moved to its deadline.
  SleepCompletion take_due(Instant target) {
    std::lock_guard lock(mutex);
    // Nothing is due when the earliest deadline lies past target; the empty completion ends
    // advance()'s loop.
    if (sleeps.empty() || sleeps.begin()->first.first > target) return {};
    auto first = sleeps.begin();
    now = std::max(now, first->first.first);
    auto done = std::move(first->second);
    sleeps.erase(first);
    return done;
  }
};

ManualClock::ManualClock(asio::io_context& tasks)
    : tasks_(tasks), state_(std::make_shared<State>()) {}

ManualClock::~ManualClock() = default;

Instant ManualClock::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

WallTime ManualClock::wall_now() const {
  std::lock_guard lock(state_->mutex);
  return state_->wall_base +
         std::chrono::duration_cast<WallTime::duration>(state_->now - state_->uptime_base);
}

int ManualClock::local_hour() const {
  std::chrono::minutes offset;
  {
    std::lock_guard lock(state_->mutex);
    offset = state_->utc_offset;
  }
  // With an offset of +60 min at 23:30 UTC, local time is 00:30 the next day, so the hour is 0.
  auto local = wall_now() + offset;
  auto since_midnight = local - std::chrono::floor<std::chrono::days>(local);
  return static_cast<int>(std::chrono::floor<std::chrono::hours>(since_midnight).count());
}

asio::awaitable<void> ManualClock::sleep_until(Instant deadline) {
  auto initiate = [this](auto handler,
                         Instant deadline) {  // `this`, not the state: see PendingCompletion
    auto& state = state_;
    auto slot = asio::get_associated_cancellation_slot(handler);
    SleepCompletion done(std::move(handler));
    std::unique_lock lock(state->mutex);
    // A deadline at or before now completes at once and is never filed; sleep_for(0) is one such
    // case.
    if (deadline <= state->now) {
      lock.unlock();
      done.complete({});
      return;
    }
    auto id = state->next_id++;
    detail::on_cancel(slot, state, id);
    state->sleeps.emplace(std::pair(deadline, id), std::move(done));
  };
  return asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      std::move(initiate), asio::use_awaitable, deadline);
}

void ManualClock::run_ready() {
  // restart() is needed because poll() leaves the context stopped once it runs out of work.
  tasks_.restart();
  tasks_.poll();
}

void ManualClock::advance(Duration step) {
  if (step < Duration::zero()) throw std::invalid_argument("ManualClock::advance: negative step");
  Instant target;
  {
    std::lock_guard lock(state_->mutex);
    // target is fixed here, so sleeps that woken tasks set at or before it still fire within this
    // call.
    target = state_->now + step;
  }
  // Runs the tasks that are already ready before any sleep fires; with no sleep due,
  // advance(Duration(0)) does only this.
  run_ready();
  while (auto due = state_->take_due(target)) {
    // take_due has already set now to this sleep's deadline, so the woken task sees that time.
    due.complete({});
    // Polling after each completion lets woken tasks set new sleeps, which take_due may then
    // return within the same step.
    run_ready();
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->now = target;
  }
  run_ready();
}

void ManualClock::set_wall_time(WallTime wall) {
  std::lock_guard lock(state_->mutex);
  state_->wall_base = wall;
  // Rebases the wall clock on the current uptime, so wall_now() reads wall plus the uptime that
  // passes after this call.
  state_->uptime_base = state_->now;
}

void ManualClock::set_utc_offset(std::chrono::minutes offset) {
  std::lock_guard lock(state_->mutex);
  state_->utc_offset = offset;
}

std::size_t ManualClock::pending_sleeps() const {
  std::lock_guard lock(state_->mutex);
  return state_->sleeps.size();
}

bool ManualClock::sleeps_until(Instant deadline) const {
  std::lock_guard lock(state_->mutex);
  // lower_bound with id 0 finds the first sleep at or after deadline, since ids start at 0.
  auto next = state_->sleeps.lower_bound({deadline, 0});
  return next != state_->sleeps.end() && next->first.first == deadline;
}

}  // namespace orvane::runtime
