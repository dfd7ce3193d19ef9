// The blocking pool: threads for jobs that block (waiting on another process, say), so that
// they never hold up a worker.
#pragma once

#include <boost/asio/thread_pool.hpp>
#include <type_traits>

#include "platform/runtime/asio.h"
#include "platform/runtime/call_and_send.h"
#include "platform/runtime/one_shot.h"

namespace orvane::runtime {

class BlockingPool {
 public:
  explicit BlockingPool(unsigned threads) : pool_(threads) {}
  ~BlockingPool() { stop(); }  // jobs not yet started are dropped; running ones finish
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs job() on the pool and gives its result to the awaiting task, or Closed when the job
  // ended without one (it threw, reported under the task failure policy, or the pool stopped
  // before it ran). A result nobody takes is destroyed normally.
  //
  // Name the job before the co_await (`auto job = [path] {...};
  // co_await pool.run(std::move(job));`): g++ 12 destroys the captures of a lambda written
  // inside a co_await expression twice.
  template <typename Job>
  asio::awaitable<Received<std::invoke_result_t<Job&>>> run(Job job) {
    using Result = std::invoke_result_t<Job&>;
    auto [reply, answer] = one_shot<Result>();
    asio::post(pool_, [job = std::move(job), reply = std::move(reply)]() mutable {
      detail::call_and_send(job, std::move(reply));
    });
    co_return co_await answer.receive();
  }

  void stop() {
    pool_.stop();
    pool_.join();
  }

 private:
  asio::thread_pool pool_;
};

}  // namespace orvane::runtime
