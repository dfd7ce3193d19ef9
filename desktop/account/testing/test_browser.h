// A browser for sign-in tests. It opens the authorisation address at the stand-in backend,
// reads where the page redirects, and visits the loopback listener over a raw socket of its own
// (plain blocking POSIX calls, nothing of the listener's machinery): properly, with a bad Host,
// silently, or not at all.
//
//   TestBrowser browser(*backend);
//   auto redirect = browser.authorize(*address);            // never connects: the person left
//   auto visit = TestBrowser::visit(*redirect);             // the GET a browser sends
//   run_until(loop, [&] { return visit->poll_closed(); });  // the listener answered and closed
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/asio.h"
#include "testing/backend/stand_in.h"

namespace orvane::account::testing {

template <class T>
using Result = std::expected<T, std::string>;

// One TCP connection to 127.0.0.1. Move-only; closes on destruction.
class RawConnection {
 public:
  static Result<RawConnection> open(std::uint16_t port);
  RawConnection(RawConnection&& other) noexcept;
  RawConnection& operator=(RawConnection&& other) noexcept;
  ~RawConnection();

  Result<void> send(std::string_view bytes);
  // Closes the sending side: the listener reads the end of the request.
  void finish_sending();
  // Takes in what has arrived, without waiting. True once the listener closed the connection
  // (or reset it); what came before stays in received().
  bool poll_closed();
  const std::string& received() const { return received_; }
  bool closed_without_answer() const { return closed_ && received_.empty(); }

 private:
  explicit RawConnection(int fd) : fd_(fd) {}

  int fd_ = -1;
  bool closed_ = false;
  std::string received_;
};

// Where the authorisation page sent the browser.
struct Redirect {
  std::uint16_t port = 0;
  std::string host;    // "127.0.0.1:<port>"
  std::string target;  // path and query
};

// Cookies as a browser sends them in one Cookie header ("tool0_session=...; ..."), `bytes`
// long in all: what other local tools may have set for 127.0.0.1.
std::string cookies_of_bytes(std::size_t bytes);

// "GET <target> HTTP/1.1" with `host` and the other headers a browser sends (`cookie` as its
// Cookie header when not empty), ended by an empty line.
std::string browser_request_head(std::string_view target, std::string_view host,
                                 std::string_view cookie = {});

class TestBrowser {
 public:
  explicit TestBrowser(test_backend::StandIn& backend) : backend_(backend) {}

  // Opens the authorisation address and reads its redirect to the loopback listener (any
  // other answer is an error).
  Result<Redirect> authorize(const std::string& authorization_url);

  // Follows the redirect: connects and sends the GET, with `host` as Host when given and the
  // cookies the browser holds for 127.0.0.1 (any port's) when there are any.
  static Result<RawConnection> visit(const Redirect& redirect,
                                     std::optional<std::string_view> host = std::nullopt,
                                     std::string_view cookie = {});
  // Connects and sends nothing.
  static Result<RawConnection> connect_silently(const Redirect& redirect);

 private:
  test_backend::StandIn& backend_;
};

// Runs `tasks` (real time, at most `limit`) until `ready` holds.
bool run_until(asio::io_context& tasks, const std::function<bool()>& ready,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace orvane::account::testing
