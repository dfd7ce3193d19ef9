// Browser destinations and the one-use store of prepared payment links.
//
// A payment provider's page is opened in the user's browser only when the address is a safe
// destination, was received by the native side from the action that prepares it, and is opened
// once, within five minutes, for the same signed-in session. Everything here is a pure function:
// callers hold the store's lock for a whole operation and pass the current time.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace orvane::core {

inline constexpr std::string_view kInvalidUrl = "invalid_url";
inline constexpr std::string_view kUnsupportedBrowserDestination =
    "unsupported_browser_destination";
inline constexpr std::string_view kPaymentLinkGone =
    "Payment link expired or already opened. Prepare a new payment link.";

// How long a prepared link may be opened, in milliseconds on the uptime clock.
inline constexpr std::uint64_t kPaymentLinkLifetimeMs = 300'000;
inline constexpr std::size_t kPaymentLinkCapacity = 8;

struct PreparedPaymentLink {
  url::Url url;
  std::uint64_t owner = 0;       // the session generation the link was prepared for
  std::uint64_t created_ms = 0;  // milliseconds since the application's start instant
};

// Oldest at the front, newest at the back, never more than kPaymentLinkCapacity entries.
using PaymentLinkStore = std::deque<PreparedPaymentLink>;

// The parsed destination, or kInvalidUrl / kUnsupportedBrowserDestination.
std::expected<url::Url, std::string> validate_browser_url(std::string_view text);

std::expected<void, std::string> prepare_payment_link(PaymentLinkStore& store,
                                                      std::string_view action,
                                                      std::string_view url_text,
                                                      std::uint64_t owner, std::uint64_t now_ms);

std::expected<PreparedPaymentLink, std::string> take_payment_link(PaymentLinkStore& store,
                                                                  std::string_view url_text,
                                                                  std::uint64_t owner,
                                                                  std::uint64_t now_ms);

// Keeps only this owner's entries that are neither dated in the future nor expired.
void prune_payment_links(PaymentLinkStore& store, std::uint64_t owner, std::uint64_t now_ms);

void clear_payment_links(PaymentLinkStore& store);

}  // namespace orvane::core
