/*
 * Tests the one-shot channel from one_shot<T>(). Its sender can send once, and its receiver's
 * receive() yields a Received<T>: the value, or Closed when the sender goes away unsent. The cases
 * cover a value sent before or after the receiver waits, and the dropping of either end. They also
 * check cancelled or losing receives, which must leave the value in the channel for the next
 * receive. Single-threaded cases use TestLoop and ManualClock to fix the order of events, while
 * threaded cases repeat many rounds on Workers to catch races between send and a receive that
 * times out.
 */
#include "platform/runtime/one_shot.h"

#include <gtest/gtest.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/runtime/manual_clock.h"
#include "platform/runtime/notifier.h"
#include "platform/runtime/real_clock.h"
#include "platform/runtime/tests/test_loop.h"
#include "platform/runtime/workers.h"

namespace orvane::runtime {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;
using testing::TestLoop;

// Awaits one receive and stores the result; the receiver is taken by value, so the coroutine frame
// owns it.
template <typename T>
asio::awaitable<void> receive_into(OneShotReceiver<T> receiver, std::optional<Received<T>>& out) {
  out = co_await receiver.receive();
}

TEST(OneShotTest, ValueSentBeforeTheReceiverWaitsIsKept) {
  TestLoop loop;
  auto [sender, receiver] = one_shot<std::string>();
  // send is called on an rvalue and consumes the sender, which then tests false.
  std::move(sender).send("reply");
  EXPECT_FALSE(sender);
  std::optional<Received<std::string>> got;
  loop.spawn(receive_into(std::move(receiver), got));
  loop.run_ready();
  EXPECT_EQ(got, Received<std::string>("reply"));
}

TEST(OneShotTest, SenderDestroyedUnsentClosesTheReceiver) {
  // Runs once with the receive already waiting and once with the sender dropped before the receive
  // starts; both must end in Closed.
  for (bool receiver_waits_first : {true, false}) {
    SCOPED_TRACE(receiver_waits_first);
    TestLoop loop;
    auto [sender, receiver] = one_shot<void>();
    std::optional<Received<void>> got;
    loop.spawn(receive_into(std::move(receiver), got));
    if (receiver_waits_first) loop.run_ready();
    { auto dropped = std::move(sender); }
    loop.run_ready();
    EXPECT_EQ(got, Received<void>(std::unexpected(Closed{})));
  }
}

TEST(OneShotTest, ValueForAGoneReceiverIsDestroyed) {
  auto value = std::make_shared<int>(1);
  std::weak_ptr<int> watch = value;
  auto [sender, receiver] = one_shot<std::shared_ptr<int>>();
  { auto gone = std::move(receiver); }
  std::move(sender).send(std::move(value));
  // The weak pointer expiring shows that the channel released the last shared_ptr instead of
  // holding it for a receiver that no longer exists.
  EXPECT_TRUE(watch.expired());
}

TEST(OneShotTest, CancelledReceiveLeavesTheValueForTheNextOne) {
  TestLoop loop;
  ManualClock clock(loop.context);
  auto [sender, receiver] = one_shot<int>();
  std::optional<int> first_try;
  std::optional<Received<int>> second_try;
  loop.spawn([](Clock& c, OneShotReceiver<int>& r, std::optional<int>& first,
                std::optional<Received<int>>& second) -> asio::awaitable<void> {
    // Nothing is sent within 1 s, so the receive times out, timed is empty and first becomes 0.
    auto timed = co_await with_timeout(c, 1s, r.receive());
    first = timed ? 1 : 0;
    // The receiver is held by reference, so the same receiver is awaited again after the cancelled
    // receive.
    second = co_await r.receive();
  }(clock, receiver, first_try, second_try));
  clock.advance(1s);
  EXPECT_EQ(first_try, 0);
  // Sent after the cancellation, yet the second receive must still get 42.
  std::move(sender).send(42);
  clock.advance(0s);
  EXPECT_EQ(second_try, Received<int>(42));
}

// The value is handed to the receive just as its rival wins: the receive gives it back.
TEST(OneShotTest, ValueHandedToALosingReceiveStaysInTheChannel) {
  TestLoop loop;
  Notifier notifier;
  auto [sender, receiver] = one_shot<int>();
  std::optional<std::size_t> winner;
  std::optional<Received<int>> later;
  loop.spawn([](OneShotReceiver<int>& r, Notifier& n, std::optional<std::size_t>& first,
                std::optional<Received<int>>& second) -> asio::awaitable<void> {
    // The || operator races the two awaitables and returns a variant; index 1 means the notifier's
    // wait won.
    first = (co_await (r.receive() || n.wait())).index();
    second = co_await r.receive();
  }(receiver, notifier, winner, later));
  loop.run_ready();
  notifier.signal();           // its completion runs first...
  std::move(sender).send(42);  // ...then the receive's, carrying the value
  loop.run_ready();
  // The wait wins because its completion was queued first, even though the value arrives in the
  // same poll.
  EXPECT_EQ(winner, 1u);
  // The second receive gets the value that the losing receive handed back.
  EXPECT_EQ(later, Received<int>(42));
}

// A sender on another thread races a short time-out; whichever wins, the value must reach
// the task, at once or by a second receive.
TEST(OneShotTest, NoValueIsLostToATimeOutAcrossThreads) {
  constexpr int kRounds = 3000;
  RealClock clock;
  Workers workers(2);
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto [sender, receiver] = one_shot<int>();
    std::promise<Received<int>> got;
    auto result = got.get_future();
    spawn(workers.executor(),
          [](Clock& c, OneShotReceiver<int> r,
             std::promise<Received<int>>& out) -> asio::awaitable<void> {
            // A 200 µs time-out. If it fires first, a second receive with no time-out must still
            // get the value.
            auto in_time = co_await with_timeout(c, 200us, r.receive());
            if (!in_time) in_time = co_await r.receive();
            out.set_value(std::move(*in_time));
          }(clock, std::move(receiver), got));
    // Sends from before the deadline to past it.
    const auto send_at = std::chrono::steady_clock::now() + (round % 40) * 10us;
    // Spins until send_at. (round % 40) * 10us spreads sends over 0 to 390 µs, so round 5 sends
    // about 50 µs in, before the 200 µs deadline, and round 25 about 250 µs in, after it.
    while (std::chrono::steady_clock::now() < send_at) {
    }
    std::move(sender).send(round);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    // Counts rounds that got Closed or a wrong number; any such round fails the test at the end.
    if (result.get() != Received<int>(round)) ++lost;
  }
  EXPECT_EQ(lost, 0);
}

TEST(OneShotTest, SendFromAnotherThreadReachesAWaitingTask) {
  Workers workers(2);
  for (int round = 0; round < 200; ++round) {
    auto [sender, receiver] = one_shot<std::unique_ptr<int>>();
    std::promise<int> got;
    auto result = got.get_future();
    spawn(workers.executor(),
          [](OneShotReceiver<std::unique_ptr<int>> r,
             std::promise<int>& out) -> asio::awaitable<void> {
            auto value = co_await r.receive();
            // -1 marks a Closed result, which never equals a round number.
            out.set_value(value ? **value : -1);
          }(std::move(receiver), got));
    // The sender moves into a thread that sends and exits; join waits only for that thread, not
    // for the receiving task.
    std::thread([s = std::move(sender), round]() mutable {
      std::move(s).send(std::make_unique<int>(round));
    }).join();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), round);
  }
}

}  // namespace
}  // namespace orvane::runtime
