#include "platform/http/lookup_threads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/spawn.h"

namespace orvane::http::detail {

namespace {

constexpr std::string_view kTooManyHang = "too many name lookups hang";

}  // namespace

struct LookupThreads::Job {
  Lookup lookup;
  std::string host;
  // Behind Shared::mutex.
  runtime::OneShotSender<Found> reply;  // empty once answered, abandoned or stopped
  bool running = false;
  bool abandoned = false;  // its thread left the pool
};

struct LookupThreads::Shared {
  Shared(unsigned threads, unsigned abandoned_bound)
      : max_serving(threads), max_abandoned(abandoned_bound) {}

  const unsigned max_serving;
  const unsigned max_abandoned;

  std::mutex mutex;
  std::condition_variable work;
  std::deque<std::shared_ptr<Job>> queue;
  std::vector<std::shared_ptr<Job>> running;  // those of the pool's threads
  unsigned serving = 0;                       // the pool's threads, starting, busy or idle
  unsigned busy = 0;                          // of those, in a lookup
  unsigned abandoned = 0;                     // threads still in a lookup nobody waits for
  bool stopped = false;
};

LookupThreads::LookupThreads(unsigned threads, unsigned abandoned_bound)
    : shared_(std::make_shared<Shared>(threads, abandoned_bound)) {}

LookupThreads::~LookupThreads() { stop(); }

Result<LookupThreads::Pending> LookupThreads::submit(Lookup lookup, std::string host) {
  auto [reply, answer] = runtime::one_shot<Found>();
  auto job = std::make_shared<Job>();
  job->lookup = std::move(lookup);
  job->host = std::move(host);
  job->reply = std::move(reply);
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopped) {
    return std::unexpected(Error{ErrorCode::cancelled, "the client shut down"});
  }
  if (shared_->abandoned >= shared_->max_abandoned) {
    return std::unexpected(Error{ErrorCode::connect_failed, std::string(kTooManyHang)});
  }
  shared_->queue.push_back(job);
  staff(shared_);
  if (shared_->serving == 0) {
    shared_->queue.pop_back();
    return std::unexpected(Error{ErrorCode::connect_failed, "no thread for the name lookup"});
  }
  shared_->work.notify_one();
  return Pending(shared_, std::move(job), std::move(answer));
}

void LookupThreads::stop() {
  std::vector<runtime::OneShotSender<Found>> unanswered;  // closed outside the lock
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopped = true;
    for (auto& job : shared_->queue) unanswered.push_back(std::move(job->reply));
    for (auto& job : shared_->running) unanswered.push_back(std::move(job->reply));
    shared_->queue.clear();
  }
  shared_->work.notify_all();
}

void LookupThreads::staff(const std::shared_ptr<Shared>& shared) {
  while (shared->queue.size() > shared->serving - shared->busy &&
         shared->serving < shared->max_serving) {
    try {
      std::thread(serve, shared).detach();
    } catch (const std::system_error&) {
      return;  // the queued lookups wait for the threads there are
    }
    ++shared->serving;
  }
}

void LookupThreads::serve(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->work.wait(lock, [&] { return shared->stopped || !shared->queue.empty(); });
    if (shared->stopped) {
      --shared->serving;
      return;
    }
    std::shared_ptr<Job> job = std::move(shared->queue.front());
    shared->queue.pop_front();
    if (shared->abandoned + shared->busy >= shared->max_abandoned) {
      // Started now, it could be abandoned in turn past the bound: a thread freed by one
      // abandonment must not staff a chain of them.
      auto reply = std::move(job->reply);
      if (reply) std::move(reply).send(std::unexpected(std::string(kTooManyHang)));
      continue;
    }
    job->running = true;
    shared->running.push_back(job);
    ++shared->busy;
    lock.unlock();

    std::optional<Found> found;
    try {
      found = job->lookup(job->host);
    } catch (...) {
      runtime::report_task_failure(std::current_exception());
    }

    lock.lock();
    std::erase(shared->running, job);
    {
      // Sent under the lock: once stop() returns, no thread can still reach the executor of a
      // task that waited.
      auto reply = std::move(job->reply);
      if (reply && found) std::move(reply).send(std::move(*found));
    }
    if (job->abandoned) {
      --shared->abandoned;  // its place in the pool was given to another thread
      return;
    }
    --shared->busy;
  }
}

LookupThreads::Pending::Pending(std::shared_ptr<Shared> shared, std::shared_ptr<Job> job,
                                runtime::OneShotReceiver<Found> answer)
    : shared_(std::move(shared)), job_(std::move(job)), answer_(std::move(answer)) {}

LookupThreads::Pending::~Pending() {
  if (!job_) return;                    // moved from
  runtime::OneShotSender<Found> reply;  // closed outside the lock
  std::lock_guard lock(shared_->mutex);
  if (!job_->reply) return;  // answered, or the pool stopped
  reply = std::move(job_->reply);
  if (!job_->running) {
    std::erase(shared_->queue, job_);
    return;
  }
  // The resolver cannot be interrupted: the thread leaves the pool, and another takes its
  // place for the lookups queued behind.
  job_->abandoned = true;
  ++shared_->abandoned;
  --shared_->serving;
  --shared_->busy;
  staff(shared_);
}

}  // namespace orvane::http::detail
