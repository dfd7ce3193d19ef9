// The backend's HTTP client: libcurl's multi interface driven by one thread of its own, awaited
// from the workers, with host names looked up beforehand on lookup threads of its own (see
// lookup.h and lookup_threads.h). Every exchange is https only, verified against the built-in
// root list (plus the configured extra roots) and nothing else, with redirects never followed
// (a 3xx is an answer), no proxy, no cookies, HTTP/1.1, a total time-out on the injected Clock
// and a cap on the reply body. A kept connection is reused only while it is well short of the
// idle time-out the server's replies state (keep_alive.h). Completions are posted to the
// awaiting task's executor.
//
// Cancelling the awaiting task (its cancellation slot, say as the losing side of `||`), or
// dropping it, withdraws the transfer from the curl thread at once; its reply, if one still
// comes, is never seen.
//
// Build the Request as a named variable, not inside the co_await expression
// (`Request request{...}; co_await client.fetch(std::move(request));`): g++ 12 destroys
// temporaries created inside a co_await expression twice.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/error.h"
#include "platform/http/lookup.h"
#include "platform/http/lookup_threads.h"
#include "platform/http/message.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"

namespace orvane::http {

namespace detail {
class Engine;
class Running;
}  // namespace detail

struct ClientOptions {
  runtime::Duration timeout = std::chrono::seconds(15);
  std::string extra_roots_pem{};  // appended to the built-in list; must parse when given
  Lookup lookup = system_lookup;  // how host names become addresses (see lookup.h)
};

class Stream;

class Client {
 public:
  // Lookups run on up to this many threads at once. One that outlives its request leaves
  // them, holding a thread of its own until the system resolver gives up; while this many such
  // lookups still hang, a new one fails at once as a connection failure, and a queued one
  // starts only while those and the running ones are fewer than this, so no more hang.
  static constexpr unsigned kLookupThreads = 4;
  static constexpr unsigned kHungLookups = 16;

  // Starts the curl thread. Fails when curl cannot start or the extra roots are not PEM
  // certificates. The clock must outlive the client.
  static std::expected<std::unique_ptr<Client>, std::string> create(runtime::Clock& clock,
                                                                    ClientOptions options);
  // Ends the curl thread and the lookup threads (a lookup still running is left to finish
  // alone: the resolver is never waited for); exchanges still waiting end with
  // ErrorCode::cancelled, and so does every later one, their completions posted to their
  // tasks' executors. Idempotent; call it while those executors still exist when a waiting
  // task may keep the client past them.
  void shutdown();
  ~Client();  // shuts down
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The whole exchange: the final status, headers and body.
  asio::awaitable<Result<Response>> fetch(Request request);

  // Returns once the final status and headers arrived; the body then comes piece by piece
  // through Stream::next(). The transfer pauses while the caller holds back, so memory stays
  // bounded. The time-out and the cap cover the whole exchange, body included.
  asio::awaitable<Result<Stream>> stream(Request request);

 private:
  Client(runtime::Clock& clock, runtime::Duration timeout, Lookup lookup,
         std::shared_ptr<detail::Engine> engine);

  runtime::Clock& clock_;
  runtime::Duration timeout_;
  Lookup lookup_;
  std::shared_ptr<detail::Engine> engine_;
  detail::LookupThreads lookup_threads_;  // a request still waiting for it ends as cancelled
};

class Stream {
 public:
  Stream(Stream&&) noexcept;
  Stream& operator=(Stream&&) noexcept;
  ~Stream();  // stops the transfer if it is still running

  const ResponseHead& head() const { return head_; }

  // The next piece of the body, or nothing once the body has ended. After an error, or after
  // the end, the stream is finished and further calls repeat the outcome.
  asio::awaitable<Result<std::optional<std::string>>> next();

 private:
  friend class Client;
  Stream(runtime::Clock& clock, runtime::Instant deadline, detail::Running running,
         ResponseHead head);

  runtime::Clock* clock_;
  runtime::Instant deadline_;
  std::unique_ptr<detail::Running> running_;
  ResponseHead head_;
};

}  // namespace orvane::http
