// The one-use HTTP/1.1 server behind the sign-in redirect address: it listens on 127.0.0.1
// only, serves one connection at a time, takes exactly the expected callback and answers
// anything else "404 Not Found" while it keeps waiting. Whatever follows a request head is
// ignored; nothing is ever logged, as the redirect carries the authorisation code.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <expected>
#include <string>

#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"

namespace orvane::account {

// Each connection gets this long from its acceptance to deliver its head, and a fresh period
// of the same length for the answer to be written.
inline constexpr runtime::Duration kCallbackReadLimit = std::chrono::seconds(2);
inline constexpr runtime::Duration kCallbackWriteLimit = std::chrono::seconds(2);

class CallbackListener {
 public:
  // Listens on 127.0.0.1 at a port the system picks, with I/O on `executor`. The socket is
  // close-on-exec, as are the connections it accepts, so the browser that the sign-in starts
  // never inherits them. Fails with kListenerNotBound, or kListenerAddressUnreadable when the
  // bound address cannot be read back.
  static std::expected<CallbackListener, std::string> bind(const asio::any_io_executor& executor);

  CallbackListener(CallbackListener&&) = default;
  CallbackListener& operator=(CallbackListener&&) = default;
  ~CallbackListener() = default;  // closes the socket

  // "127.0.0.1:" and the port: the expected Host and the redirect address's authority.
  const std::string& loopback_address() const { return loopback_address_; }
  std::uint16_t port() const { return port_; }

  // Serves until the callback for `callback_path` arrives: yields its code, or
  // kSignInRefusedInBrowser when the redirect reported an error, or kCallbackConnectionFailed
  // when accepting fails. Has no deadline of its own; cancelled, it closes the connection it
  // was serving. Runs on one strand; never call it twice at once.
  asio::awaitable<std::expected<std::string, std::string>> serve(runtime::Clock& clock,
                                                                 std::string callback_path);

 private:
  CallbackListener(asio::ip::tcp::acceptor acceptor, const asio::ip::tcp::endpoint& local);

  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_;
  std::string loopback_address_;
};

}  // namespace orvane::account
