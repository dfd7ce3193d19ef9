/*
 * Turns a host name into numeric addresses before curl ever sees it. system_lookup is the default
 * Lookup and blocks in getaddrinfo. look_up runs a Lookup on the LookupThreads under the request's
 * deadline and writes the answer into transfer.resolve. configure() in engine.cpp later hands that
 * entry to curl as CURLOPT_RESOLVE, so look_up has to complete before the transfer is submitted.
 */
#include "platform/http/lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/system/system_error.hpp>
#include <optional>
#include <utility>

#include "platform/http/lookup_threads.h"
#include "platform/http/transfer.h"

namespace orvane::http {

// AF_UNSPEC asks for both IPv4 and IPv6; SOCK_STREAM keeps getaddrinfo from listing each address
// once per socket type.
std::expected<std::vector<std::string>, std::string> system_lookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // On failure nothing was allocated, so there is nothing to free before returning the resolver's
  // own text.
  if (int failure = getaddrinfo(host.c_str(), nullptr, &hints, &found); failure != 0) {
    return std::unexpected(std::string(gai_strerror(failure)));
  }
  std::vector<std::string> addresses;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (entry->ai_family == AF_INET) {
      address = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
    } else if (entry->ai_family == AF_INET6) {
      address = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
    }
    if (address == nullptr || inet_ntop(entry->ai_family, address, text, sizeof text) == nullptr) {
      continue;
    }
    // Keeps the first occurrence of each address, in getaddrinfo's order; the result may still be
    // empty.
    if (std::ranges::find(addresses, text) == addresses.end()) addresses.emplace_back(text);
  }
  freeaddrinfo(found);
  return addresses;
}

namespace detail {

namespace {

// "host:port:192.0.2.1,[2001:db8::1]", or nothing when an address is not numeric (it must not
// smuggle another entry into curl's list).
std::optional<std::string> resolve_entry(const Transfer& transfer,
                                         const std::vector<std::string>& addresses) {
  // curl looks up the port it connects to.
  const std::string& port = transfer.connect_port.empty() ? transfer.port : transfer.connect_port;
  // With port "443" and connect_port "8443", the entry starts "host:8443:", the port the
  // CONNECT_TO entry sends curl to.
  std::string entry = transfer.lookup_host + ':' + port + ':';
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::string& address = addresses[i];
    unsigned char binary[sizeof(in6_addr)];
    const bool v4 = inet_pton(AF_INET, address.c_str(), binary) == 1;
    // Any text inet_pton rejects, say one holding a comma, fails the whole entry rather than being
    // skipped.
    if (!v4 && inet_pton(AF_INET6, address.c_str(), binary) != 1) return std::nullopt;
    if (i > 0) entry += ',';
    // IPv6 addresses are bracketed because their colons would otherwise read as field separators.
    entry += v4 ? address : '[' + address + ']';
  }
  return entry;
}

}  // namespace

asio::awaitable<Result<void>> look_up(LookupThreads& threads, const Lookup& lookup,
                                      runtime::Clock& clock, runtime::Instant deadline,
                                      Transfer& transfer) {
  // Nothing to look up: transfer.resolve is left untouched.
  if (transfer.lookup_host.empty()) co_return Result<void>{};
  auto pending = threads.submit(lookup, transfer.lookup_host);
  // The submit error is passed on as it is; per client.h, too many hung lookups end this way.
  if (!pending) co_return std::unexpected(pending.error());
  std::optional<runtime::Received<Found>> answer;
  try {
    answer = co_await runtime::with_deadline(clock, deadline, pending->answer());
  } catch (const boost::system::system_error& e) {
    // Only cancellation is turned into an Error; any other system error propagates.
    if (e.code() != asio::error::operation_aborted) throw;
    co_return std::unexpected(Error{ErrorCode::cancelled, "the request was cancelled"});
  }
  // with_deadline gives an empty optional when the deadline passes first.
  if (!answer) {
    co_return std::unexpected(Error{ErrorCode::timed_out, "the request's time-out passed"});
  }
  if (!*answer) {  // the client shut down (or the lookup threw)
    co_return std::unexpected(Error{ErrorCode::cancelled, "the lookup ended unanswered"});
  }
  const Found& found = **answer;
  if (!found) {
    co_return std::unexpected(Error{ErrorCode::connect_failed, "no address: " + found.error()});
  }
  // An empty address list counts as unusable, the same as one holding a non-numeric address.
  auto entry = found->empty() ? std::nullopt : resolve_entry(transfer, *found);
  if (!entry) co_return std::unexpected(Error{ErrorCode::connect_failed, "no usable address"});
  transfer.resolve = std::move(*entry);
  co_return Result<void>{};
}

}  // namespace detail
}  // namespace orvane::http
