// The client against the running stand-in backend, over TLS with the stand-in's CA as the only
// extra root. Time-outs run on a ManualClock; only the stand-in's own delays are real time.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <boost/asio/steady_timer.hpp>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/client.h"
#include "platform/http/tests/run_helpers.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/real_clock.h"
#include "testing/backend/stand_in.h"

namespace orvane::http {
namespace {

using namespace std::chrono_literals;
using test_backend::StandIn;
using testing::Outcome;
using testing::run_until;
using testing::start;

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = StandIn::start();
    ASSERT_TRUE(started) << started.error();
    backend_ = std::move(*started);
    auto client = Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
  }

  Request to(std::string_view path) const {
    return {.url = backend_->base_url() + std::string(path),
            .headers = {{"apikey", backend_->publishable_key()}}};
  }

  Request action(std::string_view name, const std::string& access_token) const {
    auto request = to("/functions/v1/api");
    request.method = Method::post;
    request.headers.push_back({"Authorization", "Bearer " + access_token});
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = nlohmann::json{{"action", name}, {"payload", nlohmann::json::object()}}.dump();
    return request;
  }

  // Fetches on the test's context and waits (real time) for the one result.
  Result<Response> fetch(Request request) {
    Outcome<Result<Response>> outcome;
    start(tasks_, client_->fetch(std::move(request)), outcome);
    EXPECT_TRUE(run_until(tasks_, [&] { return outcome.done(); }));
    if (!outcome.value) return std::unexpected(Error{ErrorCode::cancelled, "no result"});
    return std::move(*outcome.value);
  }

  asio::io_context tasks_;
  runtime::ManualClock clock_{tasks_};
  std::unique_ptr<StandIn> backend_;
  std::unique_ptr<Client> client_;
};

TEST_F(ClientTest, GetAndPostRoundTripOverTls) {
  auto session = backend_->create_session();
  ASSERT_TRUE(session) << session.error();

  auto user_request = to("/auth/v1/user");
  user_request.headers.push_back({"Authorization", "Bearer " + session->access_token});
  auto user = fetch(user_request);
  ASSERT_TRUE(user) << user.error().detail;
  EXPECT_EQ(user->status, 200);
  EXPECT_EQ(user->header("content-type"), "application/json");
  EXPECT_EQ(nlohmann::json::parse(user->body)["id"], session->user_id);

  auto me = fetch(action("me", session->access_token));
  ASSERT_TRUE(me) << me.error().detail;
  EXPECT_EQ(me->status, 200);
  EXPECT_EQ(nlohmann::json::parse(me->body)["user_id"], session->user_id);

  // What the stand-in saw: the key, the bearer and the action, and nothing followed.
  auto log = backend_->log();
  ASSERT_TRUE(log) << log.error();
  ASSERT_EQ(log->size(), 2u);
  EXPECT_EQ((*log)[1]["action"], "me");
  EXPECT_EQ((*log)[1]["apikey"], "ok");
  EXPECT_EQ((*log)[1]["bearer"], true);
}

TEST_F(ClientTest, ServerKnownOnlyToTheSystemStoreIsRefused) {
  // Even with the stand-in's CA as the process's OpenSSL default store, a client without it
  // as an extra root must not trust the server.
  auto ca_file = std::filesystem::temp_directory_path() / "orvane-http-test-ca.pem";
  { std::ofstream(ca_file) << backend_->ca_pem(); }
  setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  auto builtin_only = Client::create(clock_, {});
  ASSERT_TRUE(builtin_only) << builtin_only.error();
  client_ = std::move(*builtin_only);

  auto reply = fetch(to("/auth/v1/user"));
  unsetenv("SSL_CERT_FILE");
  std::filesystem::remove(ca_file);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, ErrorCode::tls_failed) << reply.error().detail;
  auto log = backend_->log();
  ASSERT_TRUE(log) << log.error();
  EXPECT_TRUE(log->empty());
}

TEST_F(ClientTest, RedirectIsTheAnswer) {
  ASSERT_TRUE(backend_->queue_fault({{"route", "/auth/v1/user"},
                                     {"status", 302},
                                     {"headers", {{"location", backend_->base_url() + "/x"}}},
                                     {"body_text", ""}}));
  auto reply = fetch(to("/auth/v1/user"));
  ASSERT_TRUE(reply) << reply.error().detail;
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(reply->header("location"), backend_->base_url() + "/x");
  EXPECT_EQ(backend_->log()->size(), 1u);
}

TEST_F(ClientTest, BodyPastTheCapFails) {
  ASSERT_TRUE(backend_->queue_fault({{"route", "/auth/v1/user"},
                                     {"status", 200},
                                     {"body_text", std::string(kAuthReplyCap + 1, 'x')}}));
  auto request = to("/auth/v1/user");
  request.body_cap = kAuthReplyCap;
  auto reply = fetch(request);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, ErrorCode::too_large);

  // Exactly at the cap is fine.
  ASSERT_TRUE(backend_->queue_fault({{"route", "/auth/v1/user"},
                                     {"status", 200},
                                     {"body_text", std::string(kAuthReplyCap, 'x')}}));
  auto at_cap = fetch(request);
  ASSERT_TRUE(at_cap) << at_cap.error().detail;
  EXPECT_EQ(at_cap->body.size(), kAuthReplyCap);
}

TEST_F(ClientTest, RefusedBeforeSending) {
  std::string port = backend_->base_url().substr(backend_->base_url().rfind(':'));
  struct Case {
    const char* what;
    Request request;
  };
  auto bad_header = to("/auth/v1/user");
  bad_header.headers.push_back({"X-Note", "a\r\nInjected: yes"});
  auto get_with_body = to("/auth/v1/user");
  get_with_body.body = "{}";
  Case cases[] = {
      {"plain http", {.url = "http://127.0.0.1" + port + "/auth/v1/user"}},
      {"other scheme", {.url = "ftp://127.0.0.1" + port + "/"}},
      {"not a URL", {.url = "https//127.0.0.1"}},
      {"header with a line break", bad_header},
      {"GET with a body", get_with_body},
  };
  for (auto& c : cases) {
    auto reply = fetch(c.request);
    ASSERT_FALSE(reply) << c.what;
    EXPECT_EQ(reply.error().code, ErrorCode::bad_request) << c.what;
  }
  EXPECT_TRUE(backend_->log()->empty());
}

TEST_F(ClientTest, BrokenConnectionsAreTransportErrors) {
  struct Case {
    const char* what;
    nlohmann::json fault;
    ErrorCode expected;
  };
  Case cases[] = {
      {"dropped", {{"drop", true}}, ErrorCode::transfer_failed},
      {"committed then dropped", {{"commit_then_drop", true}}, ErrorCode::transfer_failed},
  };
  for (auto& c : cases) {
    c.fault["route"] = "/auth/v1/user";
    ASSERT_TRUE(backend_->queue_fault(c.fault));
    auto reply = fetch(to("/auth/v1/user"));
    ASSERT_FALSE(reply) << c.what;
    EXPECT_EQ(reply.error().code, c.expected) << c.what << ": " << reply.error().detail;
  }

  // A POST that the server took and then dropped, on a connection kept from the last exchange,
  // is not sent again: curl would, and the server would count it twice.
  auto session = backend_->create_session();
  ASSERT_TRUE(session) << session.error();
  ASSERT_TRUE(fetch(action("me", session->access_token)));
  ASSERT_TRUE(backend_->queue_fault({{"route", "/functions/v1/api"}, {"commit_then_drop", true}}));
  auto dropped = fetch(action("heartbeat", session->access_token));
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().code, ErrorCode::transfer_failed) << dropped.error().detail;
  auto heartbeats = backend_->action_payloads("heartbeat");
  ASSERT_TRUE(heartbeats) << heartbeats.error();
  EXPECT_EQ(heartbeats->size(), 1u);

  // Nobody listening at all.
  std::string base = backend_->base_url();
  backend_.reset();
  auto request = Request{.url = base + "/auth/v1/user"};
  auto reply = fetch(request);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, ErrorCode::connect_failed) << reply.error().detail;
}

}  // namespace
}  // namespace orvane::http

namespace orvane::http {
namespace {

// A server closes an idle connection once the time-out its replies state has passed; a request
// that goes out on it in that moment is lost unread, and a POST cannot go again (the server
// might have handled it). So a connection that idled into the last seconds before that
// time-out is not reused: with a time-out of 2 s no connection is, and the POST that such a
// server drops on a kept connection goes out on a new one and is answered.
TEST_F(ClientTest, NoRequestGoesOutOnAConnectionTheServerIsAboutToClose) {
  auto session = backend_->create_session();
  ASSERT_TRUE(session) << session.error();
  ASSERT_TRUE(backend_->queue_fault(
      {{"route", "/auth/v1/user"},
       {"status", 200},
       {"body", nlohmann::json::object()},
       {"headers", {{"Connection", "keep-alive"}, {"Keep-Alive", "timeout=2, max=100"}}}}));
  ASSERT_TRUE(fetch(to("/auth/v1/user")));
  ASSERT_TRUE(backend_->queue_fault({{"route", "/functions/v1/api"}, {"drop", "reused"}}));
  auto sent = fetch(action("me", session->access_token));
  ASSERT_TRUE(sent) << sent.error().detail;
  EXPECT_EQ(sent->status, 200);

  // The step after: that reply states the stand-in's own 5 s, and the next action is answered
  // too.
  auto next = fetch(action("me", session->access_token));
  ASSERT_TRUE(next) << next.error().detail;
  auto calls = backend_->action_payloads("me");
  ASSERT_TRUE(calls) << calls.error();
  EXPECT_EQ(calls->size(), 2u);
}

// The TLS library's reads of a PEM list and its new TLS contexts, counted by wrapping the two
// calls for this program: curl's calls reach them through the dynamic linker, which finds the
// program's own definitions first.
std::atomic<int> pem_list_reads{0};
std::atomic<int> tls_contexts{0};

template <typename Function>
Function* next_definition(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace
}  // namespace orvane::http

extern "C" STACK_OF(X509_INFO) * PEM_X509_INFO_read_bio(BIO* bio, STACK_OF(X509_INFO) * infos,
                                                        pem_password_cb* callback, void* data) {
  static auto* next =
      orvane::http::next_definition<decltype(PEM_X509_INFO_read_bio)>("PEM_X509_INFO_read_bio");
  ++orvane::http::pem_list_reads;
  return next(bio, infos, callback, data);
}

extern "C" SSL_CTX* SSL_CTX_new(const SSL_METHOD* method) {
  static auto* next = orvane::http::next_definition<decltype(SSL_CTX_new)>("SSL_CTX_new");
  ++orvane::http::tls_contexts;
  return next(method);
}

namespace orvane::http {
namespace {

// Each new connection takes the roots the client read when it was made: read again for every
// connection, the whole built-in list held up each exchange behind it on a busy machine until
// it timed out unsent.
TEST_F(ClientTest, NewConnectionsUseTheRootsReadOnce) {
  int reads = pem_list_reads;
  int contexts = tls_contexts;
  for (int i = 0; i < 3; ++i) {
    // A reply that leaves its connection too short a life to reuse: the next goes on a new one.
    ASSERT_TRUE(backend_->queue_fault(
        {{"route", "/auth/v1/user"},
         {"status", 200},
         {"body", nlohmann::json::object()},
         {"headers", {{"Connection", "keep-alive"}, {"Keep-Alive", "timeout=2, max=100"}}}}));
    auto reply = fetch(to("/auth/v1/user"));
    ASSERT_TRUE(reply) << reply.error().detail;
  }
  EXPECT_GE(tls_contexts - contexts, 3);
  EXPECT_EQ(pem_list_reads - reads, 0);

  // A client made now reads them once.
  auto another = Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
  ASSERT_TRUE(another) << another.error();
  EXPECT_EQ(pem_list_reads - reads, 1);
}

TEST_F(ClientTest, TimeOutCutsAHangAndFreesTheTransfer) {
  struct Case {
    std::optional<runtime::Duration> override;
    runtime::Duration limit;
  };
  for (auto [override, limit] : {Case{std::nullopt, 15s}, Case{75s, 75s}}) {
    ASSERT_TRUE(backend_->queue_fault({{"route", "/auth/v1/user"}, {"hang", true}}));
    auto request = to("/auth/v1/user");
    request.timeout = override;
    Outcome<Result<Response>> outcome;
    start(tasks_, client_->fetch(request), outcome);
    ASSERT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "hung"));

    clock_.advance(limit - 1ms);
    EXPECT_FALSE(outcome.done());
    clock_.advance(1ms);
    ASSERT_TRUE(outcome.done());
    ASSERT_FALSE(*outcome.value);
    EXPECT_EQ(outcome.value->error().code, ErrorCode::timed_out);
    EXPECT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "client_closed"));
    ASSERT_TRUE(backend_->reset());
  }
}

TEST_F(ClientTest, ReplyAfterTheTimeOutIsNeverSeen) {
  ASSERT_TRUE(backend_->queue_fault({{"route", "/auth/v1/user"}, {"delay_ms", 300}}));
  Outcome<Result<Response>> outcome;
  start(tasks_, client_->fetch(to("/auth/v1/user")), outcome);
  ASSERT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "pending"));
  clock_.advance(15s);
  ASSERT_TRUE(outcome.done());
  EXPECT_EQ(outcome.value->error().code, ErrorCode::timed_out);

  // Past the stand-in's delay: the connection was closed before the reply, and nothing more
  // reaches the caller.
  EXPECT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "client_closed"));
  run_until(
      tasks_, [] { return false; }, 400ms);
  EXPECT_EQ(outcome.completions, 1);
}

TEST_F(ClientTest, CancellingTheTaskFreesTheTransferAtOnce) {
  ASSERT_TRUE(backend_->queue_fault({{"route", "/auth/v1/user"}, {"hang", true}}));
  asio::cancellation_signal cancel;
  Outcome<Result<Response>> outcome;
  start(tasks_, client_->fetch(to("/auth/v1/user")), outcome, cancel.slot());
  ASSERT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "hung"));

  cancel.emit(asio::cancellation_type::terminal);
  ASSERT_TRUE(run_until(tasks_, [&] { return outcome.done(); }));
  ASSERT_FALSE(*outcome.value);
  EXPECT_EQ(outcome.value->error().code, ErrorCode::cancelled);
  EXPECT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "client_closed"));
  EXPECT_EQ(clock_.pending_sleeps(), 0u);  // the time-out went with it
}

// A task that alone holds the client, as a task of the application's state can at quit.
asio::awaitable<Result<Response>> fetch_holding(std::shared_ptr<Client> client, Request request) {
  co_return co_await client->fetch(std::move(request));
}

// At quit the workers stop with tasks still waiting and their context goes after them; a
// waiting task may hold the last reference to the client. Shut down in between, the exchange
// ends at once, and the context takes the task, and the client, with it: nothing of the
// exchange is left to reach the context once it is gone.
TEST_F(ClientTest, ShutdownEndsAWaitingExchangeBeforeItsExecutorGoes) {
  ASSERT_TRUE(backend_->queue_fault({{"route", "/auth/v1/user"}, {"hang", true}}));
  runtime::RealClock clock;  // its sleeps are timers of the workers' context, and go with it
  auto workers = std::make_unique<asio::io_context>();
  auto created = Client::create(clock, {.extra_roots_pem = backend_->ca_pem()});
  ASSERT_TRUE(created) << created.error();
  std::shared_ptr<Client> client(std::move(*created));
  std::weak_ptr<Client> watched = client;
  Outcome<Result<Response>> outcome;
  start(*workers, fetch_holding(std::move(client), to("/auth/v1/user")), outcome);
  ASSERT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "hung"));

  watched.lock()->shutdown();
  EXPECT_TRUE(backend_->wait_for_outcome("/auth/v1/user", "client_closed"));
  workers.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_FALSE(outcome.done());
}

struct Streamed {
  Result<void> outcome;
  int status = 0;
  std::string body;
  int pieces = 0;
};

// Streams `request`, optionally holding back (real time) before reading so the transfer
// pauses, and stopping after `max_pieces`.
asio::awaitable<Streamed> read_stream(Client& client, Request request,
                                      std::chrono::milliseconds hold_back, int max_pieces) {
  Streamed result;
  auto stream = co_await client.stream(std::move(request));
  if (!stream) {
    result.outcome = std::unexpected(stream.error());
    co_return result;
  }
  result.status = stream->head().status;
  asio::steady_timer hold(co_await asio::this_coro::executor, hold_back);
  co_await hold.async_wait(asio::use_awaitable);
  while (result.pieces < max_pieces) {
    auto piece = co_await stream->next();
    if (!piece) {
      result.outcome = std::unexpected(piece.error());
      break;
    }
    if (!*piece) break;
    result.body += **piece;
    ++result.pieces;
  }
  co_return result;
}

TEST_F(ClientTest, StreamingDeliversPiecesAndStops) {
  std::string image(1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7919 % 251);
  ASSERT_TRUE(backend_->put_creative("c1/art.png", image));
  auto signed_url = backend_->signed_creative_url("c1/art.png");
  ASSERT_TRUE(signed_url) << signed_url.error();
  Request request{.url = *signed_url};

  auto run = [&](Request r, std::chrono::milliseconds hold_back, int max_pieces) {
    Outcome<Streamed> outcome;
    start(tasks_, read_stream(*client_, std::move(r), hold_back, max_pieces), outcome);
    EXPECT_TRUE(run_until(tasks_, [&] { return outcome.done(); }));
    return outcome.value.value_or(Streamed{});
  };

  // Held back first, so the transfer pauses at its buffer limit and resumes as it is read.
  auto whole = run(request, 300ms, 1'000'000);
  ASSERT_TRUE(whole.outcome) << whole.outcome.error().detail;
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, image);
  EXPECT_GE(whole.pieces, 2);

  // The caller stops after one piece; the client carries on with other exchanges.
  auto first = run(request, 0ms, 1);
  ASSERT_TRUE(first.outcome);
  EXPECT_EQ(first.pieces, 1);

  // The cap covers the whole body.
  auto capped_request = request;
  capped_request.body_cap = 300 * 1024;
  auto capped = run(capped_request, 0ms, 1'000'000);
  ASSERT_FALSE(capped.outcome);
  EXPECT_EQ(capped.outcome.error().code, ErrorCode::too_large);

  auto missing_url = backend_->signed_creative_url("none.png");
  ASSERT_TRUE(missing_url) << missing_url.error();
  auto missing = fetch(Request{.url = *missing_url});
  ASSERT_TRUE(missing) << missing.error().detail;
  EXPECT_EQ(missing->status, 404);
}

// Looks names up without any network: "localhost" and "other.test" are 127.0.0.1, "slow.test"
// hangs until released (or destroyed), and other names have no address.
class FakeLookup {
 public:
  FakeLookup() : state_(std::make_shared<State>()) {}
  ~FakeLookup() { release(); }

  Lookup lookup() const {
    return [state = state_](const std::string& host) -> Found {
      std::unique_lock lock(state->mutex);
      state->asked.push_back(host);
      if (host == "slow.test") ++state->hanging;
      state->changed.notify_all();
      if (host == "slow.test") {
        state->changed.wait(lock, [&] { return state->released; });
        --state->hanging;
        return std::unexpected(std::string("released"));
      }
      if (host == "localhost" || host == "other.test") return std::vector<std::string>{"127.0.0.1"};
      return std::unexpected(std::string("unknown name"));
    };
  }

  // Waits (real time) until `host` has been asked for.
  bool wait_for(const std::string& host) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(
        lock, 5s, [&] { return std::ranges::find(state_->asked, host) != state_->asked.end(); });
  }

  // Waits (real time) until `count` lookups of "slow.test" hang at once.
  bool wait_until_hanging(int count) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, 5s, [&] { return state_->hanging >= count; });
  }

  int hanging() const {
    std::lock_guard lock(state_->mutex);
    return state_->hanging;
  }

  std::vector<std::string> asked() const {
    std::lock_guard lock(state_->mutex);
    return state_->asked;
  }

  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  using Found = std::expected<std::vector<std::string>, std::string>;
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> asked;
    int hanging = 0;  // lookups of "slow.test" not yet released
    bool released = false;
  };
  std::shared_ptr<State> state_;
};

std::size_t thread_count() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

class LookupTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    if (HasFatalFailure()) return;
    auto client =
        Client::create(clock_, {.extra_roots_pem = backend_->ca_pem(), .lookup = names_.lookup()});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
  }
  void TearDown() override {
    names_.release();  // before the client waits for its lookup threads
  }

  // The stand-in's user route at `host`.
  Request user_at(std::string_view host) const {
    auto request = to("/auth/v1/user");
    request.url.replace(std::string_view("https://").size(), std::string_view("127.0.0.1").size(),
                        host);
    return request;
  }

  // No more threads than the pool's and the bound's; once the resolver answers again, those
  // left in lookups end and names are looked up as before.
  void expect_bounded_threads_that_end(std::size_t threads_before) {
    EXPECT_LE(thread_count(), threads_before + Client::kLookupThreads + Client::kHungLookups);
    names_.release();
    auto ended = [&] { return thread_count() <= threads_before + Client::kLookupThreads; };
    EXPECT_TRUE(run_until(tasks_, ended, 5s)) << thread_count() << " threads";
    auto reply = fetch(user_at("localhost"));
    EXPECT_TRUE(reply) << reply.error().detail;
  }

  FakeLookup names_;
};

// A lookup that never answers takes the time-out of its own request only: exchanges by
// address and by other names go on while it still hangs.
TEST_F(LookupTest, HangingLookupHoldsUpNoOtherExchange) {
  Outcome<Result<Response>> stuck;
  start(tasks_, client_->fetch(user_at("slow.test")), stuck);
  ASSERT_TRUE(names_.wait_for("slow.test"));
  clock_.advance(15s);
  ASSERT_TRUE(stuck.done());
  EXPECT_EQ(stuck.value->error().code, ErrorCode::timed_out);

  for (std::string_view host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    Outcome<Result<Response>> healthy;
    start(tasks_, client_->fetch(user_at(host)), healthy);
    ASSERT_TRUE(run_until(
        tasks_, [&] { return healthy.done(); }, 5s));
    ASSERT_TRUE(*healthy.value) << healthy.value->error().detail;
  }
  EXPECT_EQ(backend_->log()->size(), 2u);
}

// Lookups hung past their requests' time-outs leave the lookup threads: with as many hung as
// there are threads, a healthy name is still answered, long before any time-out.
TEST_F(LookupTest, LookupsHungPastTheirTimeOutsHoldNoThreadAnotherNameNeeds) {
  std::vector<Outcome<Result<Response>>> stuck(Client::kLookupThreads);
  for (auto& outcome : stuck) start(tasks_, client_->fetch(user_at("slow.test")), outcome);
  ASSERT_TRUE(names_.wait_until_hanging(Client::kLookupThreads));
  clock_.advance(15s);
  for (const auto& outcome : stuck) {
    ASSERT_TRUE(outcome.done());
    EXPECT_EQ(outcome.value->error().code, ErrorCode::timed_out);
  }

  Outcome<Result<Response>> healthy;
  start(tasks_, client_->fetch(user_at("localhost")), healthy);
  ASSERT_TRUE(run_until(
      tasks_, [&] { return healthy.done(); }, 5s))
      << "the lookup of localhost waits for a hung one";
  ASSERT_TRUE(*healthy.value) << healthy.value->error().detail;
  EXPECT_EQ(names_.hanging(), static_cast<int>(Client::kLookupThreads));
}

// Quit never waits for the resolver: the client shuts down while a lookup still hangs, the
// exchange that waited for it ends as cancelled, and so does the next one, without a lookup.
TEST_F(LookupTest, ShutdownReturnsWhileALookupStillHangs) {
  Outcome<Result<Response>> stuck;
  start(tasks_, client_->fetch(user_at("slow.test")), stuck);
  ASSERT_TRUE(names_.wait_until_hanging(1));

  auto shut_down = std::async(std::launch::async, [&] { client_->shutdown(); });
  bool returned = shut_down.wait_for(5s) == std::future_status::ready;
  if (!returned) names_.release();  // so that it returns and the test can end
  shut_down.wait();
  ASSERT_TRUE(returned) << "shutdown waited for the hung lookup";
  EXPECT_EQ(names_.hanging(), 1);
  ASSERT_TRUE(run_until(tasks_, [&] { return stuck.done(); }));
  EXPECT_EQ(stuck.value->error().code, ErrorCode::cancelled);

  auto after = fetch(user_at("localhost"));
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().code, ErrorCode::cancelled);
  EXPECT_EQ(names_.asked(), std::vector<std::string>{"slow.test"});
}

// Every abandoned lookup keeps a thread until the resolver answers, so they are bounded: past
// the bound a lookup fails at once as a connection failure and starts no thread. Once the
// resolver answers again, those threads end and names are looked up as before.
TEST_F(LookupTest, AbandonedLookupsAreBoundedAndThoseBeyondFailAtOnce) {
  const std::size_t threads_before = thread_count();
  unsigned timed_out = 0, failed_at_once = 0;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const int hanging = names_.hanging();
    Outcome<Result<Response>> outcome;
    start(tasks_, client_->fetch(user_at("slow.test")), outcome);
    ASSERT_TRUE(run_until(
        tasks_, [&] { return outcome.done() || names_.hanging() > hanging; }, 5s))
        << "the lookup neither ran nor failed";
    if (outcome.done()) {
      ASSERT_FALSE(*outcome.value);
      EXPECT_EQ(outcome.value->error().code, ErrorCode::connect_failed);
      ++failed_at_once;
      continue;
    }
    clock_.advance(15s);
    ASSERT_TRUE(outcome.done());
    EXPECT_EQ(outcome.value->error().code, ErrorCode::timed_out);
    ++timed_out;
  }
  EXPECT_EQ(timed_out, Client::kHungLookups);
  EXPECT_EQ(failed_at_once, 100 - Client::kHungLookups);
  expect_bounded_threads_that_end(threads_before);
}

// The bound holds for lookups queued before any is abandoned too: 100 requests wait behind the
// threads, then give up one by one. A thread that an abandoned lookup frees starts the next
// queued lookup only while the abandoned and running ones are fewer than the bound; once they
// are not, every queued one fails at once, and no more threads are left in lookups nobody
// waits for than the bound.
TEST_F(LookupTest, LookupsQueuedBeforeAnyIsAbandonedStayWithinTheBound) {
  constexpr int kRequests = 100;
  const std::size_t threads_before = thread_count();
  std::vector<Outcome<Result<Response>>> outcomes(kRequests);
  for (int i = 0; i < kRequests; ++i) {
    auto request = user_at("slow.test");
    request.timeout = std::chrono::seconds(i + 1);  // each gives up on a step of its own
    start(tasks_, client_->fetch(std::move(request)), outcomes[i]);
  }
  ASSERT_TRUE(names_.wait_until_hanging(Client::kLookupThreads));
  int queued = Client::kLookupThreads;  // the first request still waiting for a thread
  for (int i = 0; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    const bool failed_at_once = outcomes[i].done();
    const int hanging = names_.hanging();
    clock_.advance(1s);  // request i's time-out
    if (failed_at_once) continue;
    ASSERT_TRUE(run_until(tasks_, [&] { return outcomes[i].done(); }));
    EXPECT_EQ(outcomes[i].value->error().code, ErrorCode::timed_out);
    // Its lookup was abandoned: the next queued one starts, or fails with all behind it.
    ASSERT_TRUE(run_until(tasks_, [&] {
      return queued == kRequests || names_.hanging() > hanging || outcomes[queued].done();
    })) << "the queued lookups neither went on nor failed";
    if (queued == kRequests) continue;
    if (!outcomes[queued].done()) {
      ++queued;
      continue;
    }
    for (; queued < kRequests; ++queued) {
      ASSERT_TRUE(run_until(tasks_, [&] { return outcomes[queued].done(); }));
      EXPECT_EQ(outcomes[queued].value->error().code, ErrorCode::connect_failed);
    }
  }
  EXPECT_EQ(names_.hanging(), static_cast<int>(Client::kHungLookups));
  expect_bounded_threads_that_end(threads_before);
}

// curl is handed the looked-up address, and the certificate is still checked against the
// name in the URL, never against the address.
TEST_F(LookupTest, LookedUpAddressIsUsedAndTheNameStillVerified) {
  struct Case {
    std::string_view host;
    std::optional<ErrorCode> failure;
  };
  for (const Case& c :
       {Case{"localhost", std::nullopt}, Case{"other.test", ErrorCode::tls_failed},
        Case{"unknown.test", ErrorCode::connect_failed}, Case{"127.0.0.1", std::nullopt}}) {
    SCOPED_TRACE(c.host);
    auto reply = fetch(user_at(c.host));
    if (c.failure) {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().code, *c.failure) << reply.error().detail;
    } else {
      EXPECT_TRUE(reply) << reply.error().detail;
    }
  }
  // An address is never looked up.
  EXPECT_EQ(names_.asked(), (std::vector<std::string>{"localhost", "other.test", "unknown.test"}));
  EXPECT_EQ(backend_->log()->size(), 2u);
}

}  // namespace
}  // namespace orvane::http
