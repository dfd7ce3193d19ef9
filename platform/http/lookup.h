// Name resolution for the client. curl's threaded resolver cannot be abandoned: taking a
// transfer off the multi handle while its lookup runs waits for that lookup, on the curl
// thread, and so holds up every other exchange. The client therefore looks host names up
// itself, on threads of its own, before the transfer reaches curl, and hands curl the
// addresses (CURLOPT_RESOLVE). The URL keeps the host name, so TLS still verifies the
// certificate against the name.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "platform/http/error.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"

namespace orvane::http {

// The addresses of a host name as numeric texts ("192.0.2.1", "2001:db8::1"), or why there are
// none. Blocking; called on the client's lookup threads, several at once, and possibly after
// the client is gone (a lookup is never waited for), so it owns whatever it uses.
using Lookup =
    std::function<std::expected<std::vector<std::string>, std::string>(const std::string& host)>;

// The system's resolver (getaddrinfo).
std::expected<std::vector<std::string>, std::string> system_lookup(const std::string& host);

namespace detail {

class LookupThreads;
struct Transfer;

// Looks up the transfer's host before the deadline and sets its resolve entry; nothing to do
// for an IP address. A lookup that outlives its request is abandoned: left to finish on its
// thread, which leaves the pool, and its answer dropped. Ends with connect_failed when the
// name has no address or too many abandoned lookups still hang, timed_out past the deadline,
// and cancelled when the awaiting task is cancelled or the pool has stopped.
asio::awaitable<Result<void>> look_up(LookupThreads& threads, const Lookup& lookup,
                                      runtime::Clock& clock, runtime::Instant deadline,
                                      Transfer& transfer);

}  // namespace detail
}  // namespace orvane::http
