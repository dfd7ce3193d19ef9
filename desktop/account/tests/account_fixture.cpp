#include "desktop/account/tests/account_fixture.h"

#include <thread>

#include "desktop/account/delivery_hooks.h"
#include "desktop/account/epoch_seconds.h"
#include "desktop/account/session_text.h"
#include "desktop/native/native_drivers.h"
#include "platform/http/client.h"
#include "platform/runtime/main_dispatcher.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace orvane::account::testing {

void AccountTest::SetUp() {
  keychain_ = std::make_shared<secrets::MemoryStore>();
  native::install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                                  std::make_unique<system::HeadlessDriver>(), keychain_});
  install_delivery_hooks({
      .pause_delivery = [this](const std::shared_ptr<shell::AppState>&)
          -> std::expected<void, std::string> {
        ++pauses_;
        return {};
      },
      .hide_on_main = [this](std::shared_ptr<shell::AppState> state) -> asio::awaitable<void> {
        // The hide is counted on the main thread through on_main, so hides_ only rises once the
        // dispatcher runs, which run_until does.
        auto count = [this] { ++hides_; };
        (void)co_await runtime::on_main(state->app->main(), std::move(count));
      },
  });
  auto started = test_backend::StandIn::start();
  ASSERT_TRUE(started) << started.error();
  backend_ = std::move(*started);
  app_ = std::make_shared<shell::testing::HeadlessApp>();
  if (on_workers()) workers_ = std::make_unique<runtime::Workers>(4);
}

void AccountTest::TearDown() {
  // The state goes first, then the workers, and only then are the hooks that capture `this`
  // removed.
  state_.reset();
  workers_.reset();
  install_delivery_hooks({});
}

runtime::Clock& AccountTest::clock() {
  // ManualClock is tied to tasks_, so code running on worker threads gets the real clock instead.
  if (on_workers()) return real_clock_;
  return manual_clock_;
}

asio::any_io_executor AccountTest::executor() {
  if (workers_) return workers_->executor();
  return tasks_.get_executor();
}

void AccountTest::build_state(std::optional<Session> session, std::uint64_t generation,
                              const std::function<void(shell::AppStateInit&)>& adjust) {
  auto init = shell::testing::headless_state_init(app_, clock(), executor(), folder_.path());
  init.backend_base = backend_->base_url();
  init.publishable_key = backend_->publishable_key();
  auto client = http::Client::create(clock(), {.extra_roots_pem = backend_->ca_pem()});
  ASSERT_TRUE(client) << client.error();
  init.backend_client = std::move(*client);
  init.restored_session = std::move(session);
  if (adjust) adjust(init);
  state_ = std::make_shared<shell::AppState>(std::move(init));
  // The generation is set through try_lock. The assertion fails rather than waits if something
  // already holds the cache.
  auto cache = state_->session_cache.try_lock();
  ASSERT_TRUE(cache);
  (*cache)->generation = generation;
}

Session AccountTest::sign_in(std::int64_t seconds_left, std::uint64_t generation) {
  auto tokens = backend_->create_session();
  EXPECT_TRUE(tokens) << (tokens ? "" : tokens.error());
  if (!tokens) return {};
  server_session_ = *tokens;
  Session session{tokens->access_token, tokens->refresh_token,
                  now_epoch_seconds(clock()) + static_cast<std::uint64_t>(seconds_left),
                  backend_->base_url()};
  // The session is written to the keychain before the state is built, so the two start out
  // matching.
  keychain_->put_bytes(write_session_text(session).value());
  build_state(session, generation);
  return session;
}

// Each round runs ready tasks and the main-thread queue, then checks `ready`. Otherwise it waits
// up to 5 ms for new work, and sleeps 1 ms when none ran, so work finishing on workers is not
// busy-waited. restart is needed because the context stops once it runs out of work.
bool AccountTest::run_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    tasks_.restart();
    tasks_.poll();
    app_->dispatcher.run_pending();
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    tasks_.restart();
    if (tasks_.run_for(std::chrono::milliseconds(5)) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// Matches any logged entry whose "outcome" field equals `outcome`; entries without one count as
// empty.
bool AccountTest::run_until_logged(std::string_view route, std::string_view outcome) {
  return run_until([&] {
    auto entries = backend_->log(route);
    if (!entries) return false;
    for (const auto& entry : *entries) {
      if (entry.value("outcome", "") == outcome) return true;
    }
    return false;
  });
}

// A lock held by a task fails the test and yields an empty cache instead of blocking.
SessionCache AccountTest::cache() {
  auto held = state_->session_cache.try_lock();
  EXPECT_TRUE(held) << "the session lock is held";
  return held ? **held : SessionCache{};
}

void AccountTest::set_cache(SessionCache cache) {
  auto held = state_->session_cache.try_lock();
  ASSERT_TRUE(held) << "the session lock is held";
  **held = std::move(cache);
}

// An empty keychain gives nullopt. Unreadable bytes fail the test and also give nullopt.
std::optional<Session> AccountTest::keychain_session() {
  auto bytes = keychain_->bytes();
  if (!bytes) return std::nullopt;
  auto session = read_session_text(*bytes);
  EXPECT_TRUE(session) << "the Keychain item is unreadable";
  return session ? std::optional(*session) : std::nullopt;
}

std::size_t AccountTest::exchanges() {
  auto count = backend_->refresh_exchanges();
  EXPECT_TRUE(count) << (count ? "" : count.error());
  return count.value_or(0);
}

std::size_t AccountTest::log_count(std::string_view message) {
  std::size_t count = 0;
  for (const std::string& line : state_->log.lines()) {
    // "<time>  <message>"
    auto gap = line.find("  ");
    // The text after the first double space must equal `message` exactly. For example, "<time>
    // session saved in Keychain" matches that message but not a longer line.
    if (gap != std::string::npos && std::string_view(line).substr(gap + 2) == message) ++count;
  }
  return count;
}

bool AccountTest::logged_message(std::string_view message) { return log_count(message) > 0; }

std::vector<std::string> AccountTest::engine_messages() {
  std::vector<std::string> messages;
  for (const auto& [event, payload] : app_->events()) {
    // An engine event without a "message" field counts as an empty string.
    if (event == "engine") messages.push_back(payload.value("message", ""));
  }
  return messages;
}

}  // namespace orvane::account::testing
