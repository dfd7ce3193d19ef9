// One exchange as both threads see it: filled by the curl thread's callbacks, awaited by the
// requesting task. Everything behind `mutex` is shared; the rest is fixed before submission
// or touched by the curl thread alone.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http/error.h"
#include "platform/http/message.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/pending_completion.h"

namespace orvane::http::detail {

class Engine;

// A streaming transfer pauses once this much body is waiting for the caller.
inline constexpr std::size_t kStreamHighWater = 256 * 1024;

struct Transfer : std::enable_shared_from_this<Transfer> {
  enum class Want { head, data, end };

  // Fixed before submission.
  Request request;
  std::string url;  // the parsed, serialised URL that curl is given
  bool streaming = false;
  std::string lookup_host;   // the URL's host when it is a name to look up, else empty
  std::string port;          // the URL's port, "443" when it names none
  std::string connect_port;  // the port connected to, when the request names another
  std::string resolve;       // "host:port:address,..." for curl, once looked up
  std::string destination;   // "host:port" connected to: the connections it may reuse

  // Curl thread only.
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  curl_slist* resolve_list = nullptr;
  curl_slist* connect_to_list = nullptr;
  ResponseHead incoming;
  char curl_error[CURL_ERROR_SIZE] = {};
  int sends = 0;  // times curl was about to send the request

  std::mutex mutex;
  std::optional<ResponseHead> head;  // the final status and headers, once complete
  std::string body;                  // received and not yet taken
  std::size_t received = 0;
  bool paused = false;         // the curl thread held back body bytes until resume()
  bool over_cap = false;       // the body went past request.body_cap
  bool ended = false;          // no more body will come
  std::optional<Error> error;  // set with `ended` when the exchange failed

  std::optional<Want> want;
  std::uint64_t waiter_id = 0;
  runtime::detail::PendingCompletion<boost::system::error_code> waiter;

  // Completes once the state satisfies `what` (at once when it does already). Cancellable.
  asio::awaitable<void> wait(Want what);
  void cancel(std::uint64_t id);

  // Under `mutex`: whether a waiter for `what` may go on.
  bool satisfies(Want what) const;
  // Under `mutex`: hands out the waiter when the state now satisfies what it waits for.
  runtime::detail::PendingCompletion<boost::system::error_code> take_satisfied_waiter();

  // Ends the exchange with `failure` unless it has ended already, waking the waiter.
  void fail(Error failure);
};

// Waits for `what` until `deadline`: timed_out when the deadline passes first, cancelled when
// the awaiting task is cancelled. Either way the exchange is failed and left for the curl
// thread to withdraw.
asio::awaitable<Result<void>> await_state(runtime::Clock& clock, runtime::Instant deadline,
                                          Transfer& transfer, Transfer::Want what);

// Owns a submitted transfer for the requesting side; whoever drops it withdraws the transfer
// from the curl thread (nothing happens there when it has ended already).
class Running {
 public:
  Running(std::shared_ptr<Engine> engine, std::shared_ptr<Transfer> transfer);
  Running(Running&&) noexcept = default;
  Running& operator=(Running&& other) noexcept;
  ~Running();

  Transfer& transfer() const { return *transfer_; }
  Engine& engine() const { return *engine_; }

 private:
  void withdraw();

  std::shared_ptr<Engine> engine_;
  std::shared_ptr<Transfer> transfer_;
};

}  // namespace orvane::http::detail
