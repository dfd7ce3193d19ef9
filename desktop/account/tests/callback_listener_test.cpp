// The callback listener over real loopback sockets, with its read and write limits and the
// sign-in window on a ManualClock: raw request heads from a test client, exact answers, and
// whether the serve ended or kept waiting.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "desktop/account/callback_listener.h"
#include "desktop/account/sign_in_texts.h"
#include "desktop/account/sign_in_window.h"
#include "desktop/account/testing/test_browser.h"
#include "platform/runtime/manual_clock.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;
using testing::run_until;

using ServeResult = std::expected<std::string, std::string>;

// The nonce is the last segment of the callback path. Heads that spell out their own path, such as
// the dot-segment cases, get it through the "{nonce}" marker instead of "{path}".
constexpr std::string_view kNonce = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
// This is the exact body of the 200 answer to an accepted callback. Its size is what the expected
// Content-Length header is built from.
constexpr std::string_view kReceivedPage =
    "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>orvane</title>"
    "<h1>orvane</h1><p>Google sign-in received. Return to orvane to finish.</p></html>";

// Each search resumes just past the inserted text, so a replacement that itself contains `from` is
// not rescanned. For example, replace_all("a{x}b{x}", "{x}", "1") gives "a1b1".
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Each test gets a fresh listener bound to its own io_context. Its timers run on a ManualClock, so
// they move only when a test advances the clock, and serving starts only when a test asks for it.
class CallbackListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bound = CallbackListener::bind(loop_.get_executor());
    ASSERT_TRUE(bound) << bound.error();
    // The listener is held in an optional so it can be emplaced after a successful bind and reset
    // early when a test needs the port closed.
    listener_.emplace(std::move(*bound));
  }

  std::string callback_path() const { return "/auth/callback/" + std::string(kNonce); }

  // "{host}", "{port}" and "{path}" in a head template become the listener's values.
  std::string fill(std::string_view head) const {
    std::string text = replace_all(std::string(head), "{host}", listener_->loopback_address());
    text = replace_all(text, "{port}", std::to_string(listener_->port()));
    return replace_all(text, "{path}", callback_path());
  }

  // The completion handler stores whatever the serve ends with, and the exception pointer is
  // ignored. While result_ is empty, the serve is still waiting for a callback.
  void start_serving() {
    asio::co_spawn(loop_, listener_->serve(clock_, callback_path()),
                   asio::bind_cancellation_slot(cancel_.slot(),
                                                [this](std::exception_ptr, ServeResult result) {
                                                  result_ = std::move(result);
                                                }));
  }

  // Runs the loop until the listener holds the connection: its read limit is then set.
  bool run_until_read_limit_set(std::size_t sleeps = 1) {
    // Counts the sleeps registered on the manual clock. A plain serve holding a connection has
    // one, its read limit. Inside the sign-in window there are two, which is why callers pass 2
    // there.
    return run_until(loop_, [&] { return clock_.pending_sleeps() == sleeps; });
  }

  // Sends `head` on a new connection and waits until the listener closes it.
  RawConnection exchange(std::string_view head, bool finish_sending = false) {
    auto connection = RawConnection::open(listener_->port());
    EXPECT_TRUE(connection) << connection.error();
    EXPECT_TRUE(connection->send(head));
    // Shutting down the sending side gives the listener end-of-stream. Some heads are only judged
    // once no more bytes can come.
    if (finish_sending) connection->finish_sending();
    // The connection is returned only after the listener has closed it, so received() then holds
    // the complete answer, or nothing at all.
    EXPECT_TRUE(run_until(loop_, [&] { return connection->poll_closed(); }));
    return std::move(*connection);
  }

  std::string good_head() const {
    return fill("GET {path}?code=abc HTTP/1.1\r\nHost: {host}\r\n\r\n");
  }

  // Members are destroyed in reverse order, so the listener and the clock go first, then the loop
  // with its pending tasks, and the cancellation signal last.
  asio::cancellation_signal cancel_;  // outlives the loop, whose tasks may hold its slot
  // The serve's completion handler sets this once. It stays empty while the serve keeps waiting.
  std::optional<ServeResult> result_;
  asio::io_context loop_;
  // The clock is bound to the loop, so the listener's read limit and the sign-in window fire only
  // through advance().
  runtime::ManualClock clock_{loop_};
  std::optional<CallbackListener> listener_;
};

// Returns everything before the first CRLF. With no CRLF, find gives npos and the whole reply is
// returned, and an unanswered connection gives "".
std::string status_line(const std::string& response) {
  return response.substr(0, response.find("\r\n"));
}

TEST_F(CallbackListenerTest, ListensOnLoopbackAtASystemChosenPort) {
  // A port of 0 would mean the system never assigned one.
  EXPECT_NE(listener_->port(), 0);
  EXPECT_EQ(listener_->loopback_address(), "127.0.0.1:" + std::to_string(listener_->port()));
}

TEST_F(CallbackListenerTest, ReceivedCallbackGetsTheExactPageAndEndsWithTheCode) {
  start_serving();
  auto reply = exchange(good_head());
  EXPECT_EQ(reply.received(),
            "HTTP/1.1 200 OK\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "Content-Length: " +
                std::to_string(kReceivedPage.size()) +
                "\r\n"
                "Cache-Control: no-store\r\n"
                "Referrer-Policy: no-referrer\r\n"
                "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
                "X-Content-Type-Options: nosniff\r\n"
                "Connection: close\r\n"
                "\r\n" +
                std::string(kReceivedPage));
  // The serve completes asynchronously after the connection is closed, so the loop must run until
  // the handler has stored the code.
  ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, "abc");
}

TEST_F(CallbackListenerTest, RefusedSignInGetsTheCancelledPageAndEndsTheServe) {
  start_serving();
  // An error parameter outweighs a code that is also present. The person gets the cancelled page
  // and the serve ends refused rather than succeeding.
  auto reply =
      exchange(fill("GET {path}?error=access_denied&code=abc HTTP/1.1\r\nHost: {host}\r\n\r\n"));
  EXPECT_TRUE(reply.received().ends_with(
      "<p>Sign-in cancelled. Return to orvane to try again.</p></html>"));
  EXPECT_EQ(status_line(reply.received()), "HTTP/1.1 200 OK");
  ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, std::unexpected(std::string(kSignInRefusedInBrowser)));
}

TEST_F(CallbackListenerTest, NotFoundPageIsExact) {
  start_serving();
  constexpr std::string_view page =
      "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>orvane</title>"
      "<h1>orvane</h1><p>Not found.</p></html>";
  // A path other than the callback is answered 404 and leaves the serve waiting, so result_ stays
  // empty.
  auto reply = exchange(fill("GET /favicon.ico HTTP/1.1\r\nHost: {host}\r\n\r\n"));
  EXPECT_EQ(reply.received(),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                std::to_string(page.size()) +
                "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
                "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
                "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n" +
                std::string(page));
  EXPECT_FALSE(result_);
}

// What one request head gets. Heads that are not found leave the listener waiting, which the
// test proves with a good callback on the next connection.
enum class Expect { received, refused, not_found };

struct HeadCase {
  std::string name;
  std::string head;  // with {host}, {port} and {path}
  Expect expect;
  // The default matches the "code=abc" query that most heads carry.
  std::string code = "abc";  // for Expect::received
};

// Lets gtest print the case by name instead of dumping heads that can run to 64 KiB.
void PrintTo(const HeadCase& given, std::ostream* out) { *out << given.name; }

const std::vector<HeadCase>& head_cases() {
  const auto twenty_kb_of_cookies = [] { return testing::cookies_of_bytes(20'000); };
  const std::string line_end = " HTTP/1.1\r\nHost: {host}\r\n\r\n";
  // The table is built once and holds unfilled markers, since each test's listener has its own
  // port. It pins the boundaries: a code of 2048 bytes is accepted and 2049 is not; a head of
  // 65,536 bytes is accepted and 65,537 is not; dot segments and backslashes resolve onto the
  // callback path; an encoded invalid byte decodes to U+FFFD, while NUL, DEL and C1 controls are
  // refused.
  static const std::vector<HeadCase> cases = {
      {"valid", "GET {path}?code=abc" + line_end, Expect::received},
      {"header_name_lower_case", "GET {path}?code=abc HTTP/1.1\r\nhost: {host}\r\n\r\n",
       Expect::received},
      {"spaces_around_host_value", "GET {path}?code=abc HTTP/1.1\r\nHost:   {host} \t \r\n\r\n",
       Expect::received},
      {"other_headers_and_a_body",
       "GET {path}?code=abc HTTP/1.1\r\nAccept: */*\r\nHost: {host}\r\n\r\nignored",
       Expect::received},
      {"two_host_lines", "GET {path}?code=abc HTTP/1.1\r\nHost: {host}\r\nHost: {host}\r\n\r\n",
       Expect::not_found},
      {"space_before_colon", "GET {path}?code=abc HTTP/1.1\r\nHost : {host}\r\n\r\n",
       Expect::not_found},
      {"no_host", "GET {path}?code=abc HTTP/1.1\r\nAccept: */*\r\n\r\n", Expect::not_found},
      {"localhost", "GET {path}?code=abc HTTP/1.1\r\nHost: localhost:{port}\r\n\r\n",
       Expect::not_found},
      {"host_without_port", "GET {path}?code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       Expect::not_found},
      {"head_method", "HEAD {path}?code=abc" + line_end, Expect::not_found},
      {"lower_case_get", "get {path}?code=abc" + line_end, Expect::not_found},
      {"http_1_0", "GET {path}?code=abc HTTP/1.0\r\nHost: {host}\r\n\r\n", Expect::not_found},
      {"absolute_form_target", "GET http://{host}{path}?code=abc" + line_end, Expect::not_found},
      {"four_words", "GET {path}?code=abc extra" + line_end, Expect::not_found},
      {"other_path", "GET /auth/callback/00000000-0000-4000-8000-000000000000?code=abc" + line_end,
       Expect::not_found},
      {"trailing_slash", "GET {path}/?code=abc" + line_end, Expect::not_found},
      {"dot_segments_onto_callback", "GET /auth/x/../callback/./{nonce}?code=abc" + line_end,
       Expect::received},
      {"encoded_dot_segments_onto_callback",
       "GET /auth/callback/x/%2e%2E/{nonce}?code=abc" + line_end, Expect::received},
      {"backslashes_read_as_slashes", "GET /auth\\callback\\{nonce}?code=abc" + line_end,
       Expect::received},
      {"fragment", "GET {path}?code=abc#top" + line_end, Expect::not_found},
      {"empty_fragment", "GET {path}?code=abc#" + line_end, Expect::not_found},
      {"error_with_code", "GET {path}?code=abc&error=access_denied" + line_end, Expect::refused},
      {"error_code_alone", "GET {path}?error_code=bad_oauth_state" + line_end, Expect::refused},
      {"no_query", "GET {path}" + line_end, Expect::not_found},
      {"two_codes", "GET {path}?code=abc&code=abd" + line_end, Expect::not_found},
      {"empty_code", "GET {path}?code=" + line_end, Expect::not_found},
      {"code_of_2048_bytes", "GET {path}?code=" + std::string(2048, 'c') + line_end,
       Expect::received, std::string(2048, 'c')},
      {"code_of_2049_bytes", "GET {path}?code=" + std::string(2049, 'c') + line_end,
       Expect::not_found},
      {"code_decoded", "GET {path}?state=x&code=a%2Fb+c" + line_end, Expect::received, "a/b c"},
      {"code_with_nul", "GET {path}?code=ab%00" + line_end, Expect::not_found},
      {"code_with_delete", "GET {path}?code=ab%7F" + line_end, Expect::not_found},
      {"code_with_c1_control", "GET {path}?code=ab%C2%80" + line_end, Expect::not_found},
      {"code_with_encoded_invalid_utf8", "GET {path}?code=ab%FF" + line_end, Expect::received,
       "ab\xEF\xBF\xBD"},
      {"head_not_utf8", "GET {path}?code=abc HTTP/1.1\r\nHost: {host}\r\nX-Name: \xFF\r\n\r\n",
       Expect::not_found},
      // A browser sends every cookie of 127.0.0.1, whichever port set it.
      {"cookies_of_20_kb",
       "GET {path}?code=abc HTTP/1.1\r\nHost: {host}\r\nCookie: " + twenty_kb_of_cookies() +
           "\r\n\r\n",
       Expect::received},
      {"head_of_65536_bytes",
       "GET {path}?code=abc HTTP/1.1\r\nHost: {host}\r\nX-Pad: {pad65536}\r\n\r\n",
       Expect::received},
      {"head_over_65536_bytes",
       "GET {path}?code=abc HTTP/1.1\r\nHost: {host}\r\nX-Pad: {pad65537}\r\n\r\n",
       Expect::not_found},
  };
  return cases;
}

class CallbackHeadTest : public CallbackListenerTest,
                         public ::testing::WithParamInterface<HeadCase> {};

TEST_P(CallbackHeadTest, AnswersAndEndsOrKeepsWaiting) {
  const HeadCase& given = GetParam();
  // fill() does not know the bare nonce, so heads that build the path themselves get it
  // substituted afterwards.
  std::string head = replace_all(fill(given.head), "{nonce}", kNonce);
  // Pads that bring the whole head to exactly 65,536 or 65,537 bytes.
  for (std::size_t total : {65'536u, 65'537u}) {
    const std::string marker = "{pad" + std::to_string(total) + "}";
    const std::size_t at = head.find(marker);
    if (at == std::string::npos) continue;
    // The pad is the target length minus the rest of the head. For example, a filled head of 150
    // bytes that includes the 10-byte marker keeps 140 bytes, so the pad is 65,536 − 140 = 65,396
    // and the total lands exactly on 65,536.
    head.replace(at, marker.size(), std::string(total - (head.size() - marker.size()), 'p'));
    ASSERT_EQ(head.size(), total);
  }
  start_serving();
  auto reply = exchange(head);
  const std::string status = status_line(reply.received());
  switch (given.expect) {
    case Expect::received:
      EXPECT_EQ(status, "HTTP/1.1 200 OK");
      ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
      EXPECT_EQ(*result_, given.code);
      break;
    case Expect::refused:
      EXPECT_EQ(status, "HTTP/1.1 200 OK");
      ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
      EXPECT_EQ(*result_, std::unexpected(std::string(kSignInRefusedInBrowser)));
      break;
    // A 404 must not end the serve. The good head on a second connection proves the listener is
    // still waiting, and its code is the result.
    case Expect::not_found:
      EXPECT_EQ(status, "HTTP/1.1 404 Not Found");
      EXPECT_FALSE(result_);
      exchange(good_head());
      ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
      EXPECT_EQ(*result_, "abc");
      break;
  }
}

// Case names become test names, so they must stay unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Heads, CallbackHeadTest, ::testing::ValuesIn(head_cases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(CallbackListenerTest, SilentConnectionIsClosedUnansweredAfterTwoSecondsThenNextIsServed) {
  start_serving();
  auto silent = RawConnection::open(listener_->port());
  ASSERT_TRUE(silent);
  // The listener reads one connection at a time. This one's complete head waits until the silent
  // connection has been dealt with.
  auto waiting = RawConnection::open(listener_->port());  // queued behind the silent one
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(waiting->send(good_head()));
  // Once the silent connection is held and its read limit is registered, clock moves count against
  // that limit.
  ASSERT_TRUE(run_until_read_limit_set());

  // One millisecond short of the limit the connection must still be open. The next millisecond
  // must close it without any bytes sent.
  clock_.advance(kCallbackReadLimit - 1ms);
  EXPECT_FALSE(silent->poll_closed());
  clock_.advance(1ms);
  ASSERT_TRUE(run_until(loop_, [&] { return silent->poll_closed(); }));
  EXPECT_TRUE(silent->closed_without_answer());

  ASSERT_TRUE(run_until(loop_, [&] { return waiting->poll_closed(); }));
  EXPECT_EQ(status_line(waiting->received()), "HTTP/1.1 200 OK");
  ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, "abc");
}

TEST_F(CallbackListenerTest, ReadLimitCountsFromAcceptanceNotFromTheLastBytes) {
  start_serving();
  auto slow = RawConnection::open(listener_->port());
  ASSERT_TRUE(slow);
  ASSERT_TRUE(run_until_read_limit_set());
  // 1500 ms here plus 500 ms later makes the two seconds the limit allows in total. Sending "GET "
  // between the two steps must not restart that count.
  clock_.advance(1500ms);
  ASSERT_TRUE(slow->send("GET "));
  // The predicate is never true, so this only runs the loop for 20 ms of real time. That lets the
  // listener read "GET " before the clock moves again, and the result is ignored on purpose.
  run_until(
      loop_, [] { return false; }, 20ms);
  clock_.advance(500ms);
  ASSERT_TRUE(run_until(loop_, [&] { return slow->poll_closed(); }));
  EXPECT_TRUE(slow->closed_without_answer());
}

TEST_F(CallbackListenerTest, LineFeedOnlyHeadIsNotFoundOnceThePeerStopsSending) {
  start_serving();
  // Without CRLF line ends the head never looks complete. Only end-of-stream lets the listener
  // judge it, and then it answers 404.
  auto reply = exchange(fill("GET {path}?code=abc HTTP/1.1\nHost: {host}\n\n"),
                        /*finish_sending=*/true);
  EXPECT_EQ(status_line(reply.received()), "HTTP/1.1 404 Not Found");
  EXPECT_FALSE(result_);
}

TEST_F(CallbackListenerTest, LineFeedOnlyHeadIsClosedUnansweredWhenThePeerKeepsItOpen) {
  start_serving();
  auto connection = RawConnection::open(listener_->port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->send(fill("GET {path}?code=abc HTTP/1.1\nHost: {host}\n\n")));
  ASSERT_TRUE(run_until_read_limit_set());
  // With the peer still sending nothing more, the head never completes, and the read limit alone
  // ends the connection, unanswered.
  clock_.advance(kCallbackReadLimit);
  ASSERT_TRUE(run_until(loop_, [&] { return connection->poll_closed(); }));
  EXPECT_TRUE(connection->closed_without_answer());
  EXPECT_FALSE(result_);
}

TEST_F(CallbackListenerTest, ListenerAndConnectionsAreCloseOnExec) {
  start_serving();
  auto connection = RawConnection::open(listener_->port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(run_until_read_limit_set());

  // Every socket of this process bound to the listener's port: the listener and the accepted
  // connection (the test's own end has a port of its own).
  int found = 0;
  DIR* fds = opendir("/proc/self/fd");
  ASSERT_NE(fds, nullptr);
  while (dirent* entry = readdir(fds)) {
    // atoi runs on "." and ".." as well, but those entries are skipped before their value is used,
    // because the name check short-circuits ahead of fstat.
    const int fd = atoi(entry->d_name);
    struct stat info {};
    if (entry->d_name[0] == '.' || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // Only IPv4 sockets whose local port is the listener's count. The test client's own end has an
    // ephemeral local port, so the expected two are the listening socket and the accepted
    // connection.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != listener_->port()) {
      continue;
    }
    ++found;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  closedir(fds);
  EXPECT_EQ(found, 2);
}

TEST_F(CallbackListenerTest, AbandonedServeClosesItsConnection) {
  start_serving();
  auto connection = RawConnection::open(listener_->port());
  ASSERT_TRUE(connection);
  ASSERT_TRUE(run_until_read_limit_set());
  // A terminal cancellation must still complete the serve, so result_ gets set, and it must close
  // the held connection without an answer.
  cancel_.emit(asio::cancellation_type::terminal);
  ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
  ASSERT_TRUE(run_until(loop_, [&] { return connection->poll_closed(); }));
  EXPECT_TRUE(connection->closed_without_answer());
}

TEST_F(CallbackListenerTest, ClosedListenerRefusesLaterRedirects) {
  const std::uint16_t port = listener_->port();
  // Destroying the listener closes its socket, so a later connect to the same port fails.
  listener_.reset();
  EXPECT_FALSE(RawConnection::open(port));
}

// With every descriptor taken the listener cannot open its socket, and says so in the person's
// words; once one is free again, the next sign-in listens.
TEST(CallbackListenerBindTest, WithoutAFreeDescriptorSignInCannotStartThenTheRetryListens) {
  asio::io_context loop;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // Capping the soft limit at 256 keeps the loop that exhausts descriptors short.
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);  // few descriptors to fill
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  // Opens /dev/null until open fails, which leaves no descriptor free for the bind.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  auto refused = CallbackListener::bind(loop.get_executor());
  // The descriptors are released and the limit restored before any ASSERT. An early return from a
  // failed assert would otherwise leave the process starved for the tests that follow.
  for (int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Could not start Google sign-in on this computer.");
  // With descriptors free again, a fresh bind must succeed, showing the failure left no lasting
  // state behind.
  auto retried = CallbackListener::bind(loop.get_executor());
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_NE(retried->port(), 0);
}

// The sign-in window: 180 s of uptime from the moment the browser opened.
class SignInWindowTest : public CallbackListenerTest {
 protected:
  void start_window() {
    asio::co_spawn(loop_, serve_within_sign_in_window(clock_, *listener_, callback_path()),
                   [this](std::exception_ptr, ServeResult result) { result_ = std::move(result); });
    // Polling lets the coroutine start, so the window's timer is registered at the current clock
    // time before any test advances the clock.
    loop_.poll();
  }
};

TEST_F(SignInWindowTest, TimesOutAfter180SecondsOfUptime) {
  start_window();
  // One millisecond before the window closes nothing has ended. The last millisecond ends the
  // serve with the timed-out text.
  clock_.advance(kSignInWindow - 1ms);
  EXPECT_FALSE(result_);
  clock_.advance(1ms);
  ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, std::unexpected(std::string(kSignInTimedOut)));
}

TEST_F(SignInWindowTest, CallbackWithinTheWindowWins) {
  start_window();
  // A callback that arrives a second before the window closes still ends the serve with its code.
  clock_.advance(kSignInWindow - 1s);
  exchange(good_head());
  ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, "abc");
}

TEST_F(SignInWindowTest, TimeOutClosesAConnectionBeingRead) {
  start_window();
  clock_.advance(kSignInWindow - 1s);
  auto connection = RawConnection::open(listener_->port());
  ASSERT_TRUE(connection);
  // The connection arrives one second before the window closes. The window's expiry, not the
  // two-second read limit, is what ends the serve and closes the connection unanswered.
  ASSERT_TRUE(run_until_read_limit_set(2));  // the window and the read limit
  clock_.advance(1s);
  ASSERT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, std::unexpected(std::string(kSignInTimedOut)));
  ASSERT_TRUE(run_until(loop_, [&] { return connection->poll_closed(); }));
  EXPECT_TRUE(connection->closed_without_answer());
}

}  // namespace
}  // namespace orvane::account
