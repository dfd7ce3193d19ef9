#include "desktop/account/callback_listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <optional>
#include <utility>

#include "desktop/account/callback_page.h"
#include "desktop/account/callback_request.h"
#include "desktop/account/sign_in_texts.h"

namespace orvane::account {
namespace {

using asio::ip::tcp;

constexpr std::size_t kReadPiece = 1024;
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);

// Would block, or an error that belongs to a connection that went away before it was taken
// (Linux reports the pending network errors of such a connection through accept): the listener
// itself is fine, so wait for the next one.
bool is_transient_accept_error(int error) {
  if (error == EAGAIN || error == EWOULDBLOCK) return true;
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case ENETDOWN:
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

// The next connection, or nothing when the listener can no longer accept. accept4 rather than
// Asio's accept: it makes the connection close-on-exec atomically.
asio::awaitable<std::optional<tcp::socket>> accept_connection(tcp::acceptor& acceptor) {
  while (true) {
    auto [wait_failure] = co_await acceptor.async_wait(tcp::acceptor::wait_read, kUseTuple);
    if (wait_failure) co_return std::nullopt;
    const int fd =
        ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (is_transient_accept_error(errno)) continue;
      co_return std::nullopt;
    }
    tcp::socket connection(acceptor.get_executor());
    boost::system::error_code assign_failure;
    connection.assign(tcp::v4(), fd, assign_failure);
    if (assign_failure) {
      ::close(fd);
      co_return std::nullopt;
    }
    co_return connection;
  }
}

// The bytes of one request head: read until they hold CR LF CR LF, the peer closes its side,
// or kMaxCallbackHead bytes or more are in. Nothing when a read fails.
asio::awaitable<std::optional<std::string>> read_head(tcp::socket& connection) {
  std::string head;
  std::string piece(kReadPiece, '\0');
  while (head.size() < kMaxCallbackHead) {
    auto [failure, count] = co_await connection.async_read_some(asio::buffer(piece), kUseTuple);
    if (failure == asio::error::eof) break;
    if (failure) co_return std::nullopt;
    head.append(piece.data(), count);
    if (head.find("\r\n\r\n") != std::string::npos) break;
  }
  co_return head;
}

// Failures are not the listener's concern: the browser simply shows no page.
asio::awaitable<void> write_response(tcp::socket& connection, const std::string& response) {
  co_await asio::async_write(connection, asio::buffer(response), kUseTuple);
}

void close_connection(tcp::socket& connection) {
  boost::system::error_code ignored;
  connection.shutdown(tcp::socket::shutdown_send, ignored);
  connection.close(ignored);
}

}  // namespace

CallbackListener::CallbackListener(tcp::acceptor acceptor, const tcp::endpoint& local)
    : acceptor_(std::move(acceptor)),
      port_(local.port()),
      loopback_address_(local.address().to_string() + ":" + std::to_string(local.port())) {}

std::expected<CallbackListener, std::string> CallbackListener::bind(
    const asio::any_io_executor& executor) {
  // Opened by hand because Asio opens sockets without SOCK_CLOEXEC.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(std::string(kListenerNotBound));
  tcp::acceptor acceptor(executor);
  boost::system::error_code failure;
  acceptor.assign(tcp::v4(), fd, failure);
  if (failure) {
    ::close(fd);
    return std::unexpected(std::string(kListenerNotBound));
  }
  acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), failure);
  if (!failure) acceptor.listen(asio::socket_base::max_listen_connections, failure);
  if (failure) return std::unexpected(std::string(kListenerNotBound));
  const tcp::endpoint local = acceptor.local_endpoint(failure);
  if (failure || local.port() == 0) return std::unexpected(std::string(kListenerAddressUnreadable));
  return CallbackListener(std::move(acceptor), local);
}

asio::awaitable<std::expected<std::string, std::string>> CallbackListener::serve(
    runtime::Clock& clock, std::string callback_path) {
  while (true) {
    auto connection = co_await accept_connection(acceptor_);
    if (!connection) co_return std::unexpected(std::string(kCallbackConnectionFailed));
    const auto head =
        co_await runtime::with_timeout(clock, kCallbackReadLimit, read_head(*connection));
    // Slow, silent or broken: closed without an answer.
    if (!head || !*head) continue;

    CallbackOutcome outcome = judge_callback_request(**head, loopback_address_, callback_path);
    const std::string response = callback_response(outcome);
    co_await runtime::with_timeout(clock, kCallbackWriteLimit,
                                   write_response(*connection, response));
    close_connection(*connection);
    if (auto* received = std::get_if<CallbackReceived>(&outcome)) {
      co_return std::move(received->code);
    }
    if (std::holds_alternative<CallbackRefused>(outcome)) {
      co_return std::unexpected(std::string(kSignInRefusedInBrowser));
    }
  }
}

}  // namespace orvane::account
