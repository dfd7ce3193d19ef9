/*
 * Implements the HTTPS client. Client::create starts one engine trusting the built-in roots plus
 * any extra PEM roots, and the client pairs it with a pool of lookup threads. fetch and stream
 * each turn the request into a Transfer through prepare and look up the host within the request's
 * deadline. They then submit the transfer to the engine and hand it to a Running object. fetch
 * waits for the end and returns the whole body. stream waits for the head and returns a Stream,
 * whose next() takes the body piece by piece and resumes a transfer the engine paused.
 */
#include "platform/http/client.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "platform/http/builtin_roots.h"
#include "platform/http/engine.h"
#include "platform/http/transfer.h"
#include "platform/url/url.h"

namespace orvane::http {

namespace {

using detail::Transfer;

// The number of PEM certificates in `pem`, or nothing when any part of it is not one.
std::optional<int> count_certificates(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return std::nullopt;
  int count = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_free(cert);
    ++count;
  }
  // Reading stops at the end of the text (no further start line) or at something broken.
  unsigned long failure = ERR_peek_last_error();
  // Only "no start line" from PEM counts as a clean end. A broken certificate after two good ones
  // leaves another error, so the whole text is refused.
  bool clean_end =
      ERR_GET_LIB(failure) == ERR_LIB_PEM && ERR_GET_REASON(failure) == PEM_R_NO_START_LINE;
  // Cleared so this parse leaves nothing in the thread's OpenSSL error queue.
  ERR_clear_error();
  BIO_free(bio);
  if (!clean_end) return std::nullopt;
  return count;
}

// The header-name token characters of HTTP: letters, digits and the listed symbols.
bool is_token_char(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Names must be non-empty tokens, and values may hold no CR, LF or NUL, so a value cannot end its
// header line early.
bool is_valid_header(const Header& header) {
  return !header.name.empty() &&
         std::ranges::all_of(header.name, [](char c) { return is_token_char(c); }) &&
         header.value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

Result<std::shared_ptr<Transfer>> prepare(Request request, runtime::Duration timeout,
                                          bool streaming) {
  auto parsed = url::parse(request.url);
  // Anything but https with a host is refused before any lookup or connection.
  if (!parsed || parsed->scheme() != "https" || parsed->hostname().empty()) {
    return std::unexpected(Error{ErrorCode::bad_request, "only https URLs are allowed"});
  }
  if (!std::ranges::all_of(request.headers, is_valid_header)) {
    return std::unexpected(Error{ErrorCode::bad_request, "a header name or value is malformed"});
  }
  // Only a POST may carry a body.
  if (request.method != Method::post && !request.body.empty()) {
    return std::unexpected(Error{ErrorCode::bad_request, "only a POST carries a body"});
  }
  auto transfer = std::make_shared<Transfer>();
  transfer->url = parsed->href();
  transfer->streaming = streaming;
  std::string host(parsed->hostname());
  // Only a name gets lookup_host: an IPv4 literal and a bracketed IPv6 address are used as they
  // are.
  in_addr v4;  // an IP address needs no lookup
  if (!host.starts_with('[') && inet_pton(AF_INET, host.c_str(), &v4) != 1) {
    transfer->lookup_host = std::move(host);
  }
  // Without an explicit port the default is "443".
  transfer->port = parsed->port().empty() ? "443" : std::string(parsed->port());
  if (request.connect_port) transfer->connect_port = std::to_string(*request.connect_port);
  transfer->destination =
      std::string(parsed->hostname()) + ':' +
      (transfer->connect_port.empty() ? transfer->port : transfer->connect_port);
  // A request without its own time-out takes the client's.
  if (!request.timeout) request.timeout = timeout;
  transfer->request = std::move(request);
  return transfer;
}

}  // namespace

std::expected<std::unique_ptr<Client>, std::string> Client::create(runtime::Clock& clock,
                                                                   ClientOptions options) {
  static std::once_flag curl_initialised;
  static CURLcode init_outcome = CURLE_OK;
  // curl_global_init runs once per process. Its outcome is kept, so every later create fails the
  // same way if it failed.
  std::call_once(curl_initialised, [] { init_outcome = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_outcome != CURLE_OK) return std::unexpected(std::string("curl could not start"));

  std::string trusted(builtin_roots_pem());
  // The extras are checked before the engine starts; a newline keeps them apart from the built-in
  // text.
  if (!options.extra_roots_pem.empty()) {
    auto count = count_certificates(options.extra_roots_pem);
    if (!count || *count == 0) {
      return std::unexpected(std::string("The extra root certificates are not PEM certificates."));
    }
    trusted += '\n';
    trusted += options.extra_roots_pem;
  }
  auto engine = detail::Engine::start(std::move(trusted));
  if (!engine) return std::unexpected(engine.error());
  return std::unique_ptr<Client>(
      new Client(clock, options.timeout, std::move(options.lookup), std::move(*engine)));
}

Client::Client(runtime::Clock& clock, runtime::Duration timeout, Lookup lookup,
               std::shared_ptr<detail::Engine> engine)
    : clock_(clock),
      timeout_(timeout),
      lookup_(std::move(lookup)),
      engine_(std::move(engine)),
      lookup_threads_(kLookupThreads, kHungLookups) {}

// Stops both the engine and the lookup pool; the destructor calls this too.
void Client::shutdown() {
  engine_->shutdown();
  lookup_threads_.stop();
}

Client::~Client() { shutdown(); }

asio::awaitable<Result<Response>> Client::fetch(Request request) {
  auto prepared = prepare(std::move(request), timeout_, /*streaming=*/false);
  if (!prepared) co_return std::unexpected(prepared.error());
  auto& transfer = **prepared;
  // One deadline covers the lookup and all the waiting.
  auto deadline = clock_.deadline_after(*transfer.request.timeout);
  auto looked_up = co_await detail::look_up(lookup_threads_, lookup_, clock_, deadline, transfer);
  if (!looked_up) co_return std::unexpected(looked_up.error());
  engine_->submit(*prepared);
  // Running takes the submitted transfer and keeps it for as long as this call waits.
  detail::Running running(engine_, std::move(*prepared));

  auto ended = co_await detail::await_state(clock_, deadline, transfer, Transfer::Want::end);
  if (!ended) co_return std::unexpected(ended.error());
  // The transfer's fields are read under its mutex.
  std::lock_guard lock(transfer.mutex);
  // An error wins over any head or body already received.
  if (transfer.error) co_return std::unexpected(*transfer.error);
  Response response;
  // Assigns only the ResponseHead part of the response from the head.
  static_cast<ResponseHead&>(response) = std::move(*transfer.head);
  response.body = std::move(transfer.body);
  co_return response;
}

asio::awaitable<Result<Stream>> Client::stream(Request request) {
  auto prepared = prepare(std::move(request), timeout_, /*streaming=*/true);
  if (!prepared) co_return std::unexpected(prepared.error());
  auto& transfer = **prepared;
  auto deadline = clock_.deadline_after(*transfer.request.timeout);
  auto looked_up = co_await detail::look_up(lookup_threads_, lookup_, clock_, deadline, transfer);
  if (!looked_up) co_return std::unexpected(looked_up.error());
  engine_->submit(*prepared);
  detail::Running running(engine_, std::move(*prepared));

  auto headed = co_await detail::await_state(clock_, deadline, transfer, Transfer::Want::head);
  if (!headed) co_return std::unexpected(headed.error());
  ResponseHead head;
  {
    std::lock_guard lock(transfer.mutex);
    // Reaching the head state without a head means the transfer ended in error.
    if (!transfer.head) co_return std::unexpected(*transfer.error);  // ended without a reply
    head = *transfer.head;
  }
  // The stream keeps the same deadline, so the whole body must arrive before it.
  co_return Stream(clock_, deadline, std::move(running), std::move(head));
}

Stream::Stream(runtime::Clock& clock, runtime::Instant deadline, detail::Running running,
               ResponseHead head)
    : clock_(&clock),
      deadline_(deadline),
      running_(std::make_unique<detail::Running>(std::move(running))),
      head_(std::move(head)) {}

Stream::Stream(Stream&&) noexcept = default;
Stream& Stream::operator=(Stream&&) noexcept = default;
Stream::~Stream() = default;

asio::awaitable<Result<std::optional<std::string>>> Stream::next() {
  auto& transfer = running_->transfer();
  auto ready = co_await detail::await_state(*clock_, deadline_, transfer, Transfer::Want::data);
  if (!ready) co_return std::unexpected(ready.error());
  std::string piece;
  bool resume = false;
  {
    std::lock_guard lock(transfer.mutex);
    // An empty body with an error answers the error; an empty body without one is the end,
    // answered as nullopt.
    if (transfer.body.empty()) {
      if (transfer.error) co_return std::unexpected(*transfer.error);
      co_return std::nullopt;
    }
    piece = std::move(transfer.body);
    transfer.body.clear();
    // The paused flag is cleared under the lock, and the transfer is resumed after the lock is
    // released.
    resume = std::exchange(transfer.paused, false);
  }
  if (resume) running_->engine().resume(transfer.shared_from_this());
  co_return piece;
}

}  // namespace orvane::http
