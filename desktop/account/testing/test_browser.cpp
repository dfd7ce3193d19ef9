#include "desktop/account/testing/test_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/url/url.h"

namespace orvane::account::testing {

Result<RawConnection> RawConnection::open(std::uint16_t port) {
  // SOCK_CLOEXEC keeps the descriptor out of any child process started meanwhile.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string("no socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(fd);
    return std::unexpected("connect failed: " + std::to_string(error));
  }
  return RawConnection(fd);
}

// The moved-from object is left holding -1, so its destructor closes nothing.
RawConnection::RawConnection(RawConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      closed_(other.closed_),
      received_(std::move(other.received_)) {}

RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before taking the other's, so it does not leak.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    closed_ = other.closed_;
    received_ = std::move(other.received_);
  }
  return *this;
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A short send leaves the rest for the next round. MSG_NOSIGNAL makes writing to a closed peer
    // return an error instead of raising SIGPIPE.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) return std::unexpected("send failed: " + std::to_string(errno));
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

void RawConnection::finish_sending() { ::shutdown(fd_, SHUT_WR); }

bool RawConnection::poll_closed() {
  char piece[4096];
  // Drains until the socket would block or the stream ends. A recv of 0, or any error other than
  // EAGAIN, EWOULDBLOCK or EINTR, marks the connection closed for good, so later calls return true
  // at once.
  while (!closed_) {
    const ssize_t got = ::recv(fd_, piece, sizeof piece, MSG_DONTWAIT);
    if (got > 0) {
      received_.append(piece, static_cast<std::size_t>(got));
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return false;
    } else {
      closed_ = true;  // the end of the stream, or a reset
    }
  }
  return true;
}

std::string cookies_of_bytes(std::size_t bytes) {
  std::string cookies;
  // Appends whole cookies of "tool<i>_session=" plus 96 'v', joined by "; ", until the length
  // reaches bytes, and then resize cuts the last one. For example, bytes 10 gives "tool0_sess",
  // and bytes 0 gives an empty string because the loop never runs.
  for (std::size_t i = 0; cookies.size() < bytes; ++i) {
    if (!cookies.empty()) cookies += "; ";
    cookies += "tool" + std::to_string(i) + "_session=" + std::string(96, 'v');
  }
  cookies.resize(bytes);
  return cookies;
}

std::string browser_request_head(std::string_view target, std::string_view host,
                                 std::string_view cookie) {
  std::string head = "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(host) +
                     "\r\n"
                     "User-Agent: Mozilla/5.0 (X11; Linux x86_64) TestBrowser/1.0\r\n"
                     "Accept: text/html,application/xhtml+xml;q=0.9,*/*;q=0.8\r\n"
                     "Accept-Language: en\r\n";
  // An empty cookie leaves out the Cookie header entirely.
  if (!cookie.empty()) head += "Cookie: " + std::string(cookie) + "\r\n";
  return head + "Connection: keep-alive\r\n\r\n";
}

Result<Redirect> TestBrowser::authorize(const std::string& authorization_url) {
  auto page = backend_.browse(authorization_url);
  if (!page) return std::unexpected(page.error());
  const auto location = page->header("location");
  // Only a 302 that carries a Location header counts. Any other answer is reported with its status
  // and body.
  if (page->status != 302 || !location) {
    return std::unexpected("the authorisation page answered " + std::to_string(page->status) +
                           ": " + page->body);
  }
  const auto target = url::parse(*location);
  if (!target || target->scheme() != "http" || target->hostname() != "127.0.0.1" ||
      !target->port_number()) {
    return std::unexpected("the redirect does not lead to the loopback listener: " +
                           std::string(*location));
  }
  // The target keeps the query string (search) after the path, so the visit sends the same query
  // the page redirected to.
  return Redirect{*target->port_number(), std::string(target->host()),
                  std::string(target->pathname()) + std::string(target->search())};
}

Result<RawConnection> TestBrowser::visit(const Redirect& redirect,
                                         std::optional<std::string_view> host,
                                         std::string_view cookie) {
  auto connection = RawConnection::open(redirect.port);
  if (!connection) return connection;
  // Without a given host, the Host header is the redirect's own host.
  if (auto sent = connection->send(
          browser_request_head(redirect.target, host.value_or(redirect.host), cookie));
      !sent) {
    return std::unexpected(sent.error());
  }
  return connection;
}

Result<RawConnection> TestBrowser::connect_silently(const Redirect& redirect) {
  // Opens the connection and sends nothing.
  return RawConnection::open(redirect.port);
}

bool run_until(asio::io_context& tasks, const std::function<bool()>& ready,
               std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // ready is checked before the deadline, so a condition that already holds returns true even when
  // the limit is zero.
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // restart is needed because run_for leaves the context stopped once it runs out of work, and
    // later runs would otherwise do nothing.
    tasks.restart();
    if (tasks.run_for(std::chrono::milliseconds(5)) == 0) {
      // When no handler ran, a short sleep keeps the loop from spinning on an idle context.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

}  // namespace orvane::account::testing
