/*
 * Decides which addresses may be opened in the browser and keeps the bounded, owner-scoped store
 * of prepared payment links. validate_browser_url checks the text in a fixed order: size, UTF-8
 * and characters, then the URL parser, then scheme, credentials, port and host shape, and last a
 * match against the four provider hosts. prepare_payment_link and take_payment_link both start
 * from that parsed result and prune the store for the calling owner and time before touching it.
 * Stored entries are matched by serialised href, so a link is stored and looked up in its parsed
 * form.
 */
#include "core/payment_links.h"

#include <algorithm>
#include <array>

#include "core/provider_hosts.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/utf8.h"
#include "platform/runtime/white_space.h"

namespace orvane::core {
namespace {

// Counted in bytes before any decoding; text of exactly 2048 bytes still passes.
constexpr std::size_t kMaxUrlBytes = 2048;

// A host equal to one of these, or ending in a dot followed by one (shop.localhost), is refused.
constexpr std::array<std::string_view, 8> kSpecialUseNames = {
    "localhost", "local", "internal", "test", "invalid", "onion", "home", "lan"};

using runtime::fail;

// Covers C0 controls, DEL and the C1 range, the backslash, and whatever runtime::is_white_space
// reports, so a space or tab anywhere refuses the whole text.
bool is_refused_code_point(char32_t c) {
  const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  return control || c == U'\\' || runtime::is_white_space(c);
}

// Precondition: `text` is valid UTF-8.
bool holds_refused_character(std::string_view text) {
  // Each step decodes one scalar and drops its bytes, so a multi-byte character is judged as a
  // single code point.
  while (!text.empty()) {
    const runtime::Utf8Step step = runtime::utf8_decode_first(text);
    if (is_refused_code_point(step.scalar)) return true;
    text.remove_prefix(step.length);
  }
  return false;
}

bool is_special_use(std::string_view host) {
  // The byte before the suffix must be a dot, so a host like "contest" is not caught by "test";
  // the size test keeps that index in range.
  return std::ranges::any_of(kSpecialUseNames, [&](std::string_view name) {
    return host == name ||
           (host.size() > name.size() && host.ends_with(name) &&
            host[host.size() - name.size() - 1] == '.');
  });
}

// The trimmed host is judged, not the parsed one: "1.2.3.4.." parses as a domain, since its
// last label is empty, yet names an address once its dots are gone.
bool is_ip_address_text(std::string_view host) {
  // Anything the parser refuses, or classifies as a domain, counts as not an address.
  auto parsed = url::parse("https://" + std::string(host) + "/");
  return parsed &&
         (parsed->host_kind() == url::HostKind::ipv4 || parsed->host_kind() == url::HostKind::ipv6);
}

bool admits(std::string_view action, std::string_view host) {
  // Both Whop hosts serve either action, while each Stripe host serves one; any other action name,
  // including another capitalisation, admits nothing.
  const bool whop = host == kWhopHost || host == kWhopSandboxHost;
  if (action == "checkout") return whop || host == kStripeCheckoutHost;
  if (action == "payout_onboard") return whop || host == kStripeConnectHost;
  return false;
}

bool same_link(const PreparedPaymentLink& link, const url::Url& url) {
  return link.url.href() == url.href();
}

}  // namespace

std::expected<url::Url, std::string> validate_browser_url(std::string_view text) {
  // Text that is not UTF-8 cannot be judged character by character, so it is refused outright.
  if (text.size() > kMaxUrlBytes || !runtime::utf8_is_valid(text) ||
      holds_refused_character(text)) {
    return fail(kInvalidUrl);
  }
  // Only parsed once the raw text has passed the byte and character checks.
  auto parsed = url::parse(text);
  if (!parsed) return fail(kInvalidUrl);
  const url::Url& url = *parsed;
  // The parser drops a default port, so any port left over is not 443.
  if (url.scheme() != "https" || !url.username().empty() || !url.password().empty() ||
      !url.port().empty() || url.hostname().empty()) {
    return fail(kInvalidUrl);
  }
  const std::string_view host = url.hostname();
  // Trailing dots are dropped only for the shape checks below, so "a.test.." still matches "test".
  // The untrimmed host is what is compared with the provider list, so a provider host with a
  // trailing dot passes these checks and is then refused as unsupported.
  std::string_view trimmed = host;
  while (trimmed.ends_with('.')) trimmed.remove_suffix(1);
  if (trimmed.find('.') == std::string_view::npos || is_ip_address_text(trimmed) ||
      trimmed.find(':') != std::string_view::npos || is_special_use(trimmed)) {
    return fail(kInvalidUrl);
  }
  // Exact comparison with the parsed hostname, which is lower case, so only the four provider
  // hosts pass.
  if (host != kWhopHost && host != kWhopSandboxHost && host != kStripeCheckoutHost &&
      host != kStripeConnectHost) {
    return fail(kUnsupportedBrowserDestination);
  }
  return std::move(*parsed);
}

std::expected<void, std::string> prepare_payment_link(PaymentLinkStore& store,
                                                      std::string_view action,
                                                      std::string_view url_text,
                                                      std::uint64_t owner, std::uint64_t now_ms) {
  auto url = validate_browser_url(url_text);
  // Errors pass through unchanged, so callers of either function see kInvalidUrl or
  // kUnsupportedBrowserDestination as validation produced them.
  if (!url) return std::unexpected(std::move(url.error()));
  // The store is untouched on any refusal, because pruning comes after these checks.
  if (!admits(action, url->hostname())) return fail(kUnsupportedBrowserDestination);

  // Pruning first drops other owners' and expired entries, so they neither count towards capacity
  // nor survive a new owner's first prepare.
  prune_payment_links(store, owner, now_ms);
  // Re-preparing the same link removes the older entry, so the new one goes to the back with the
  // new time: preparing 1, 2 and then 1 again leaves [2, 1].
  std::erase_if(store, [&](const PreparedPaymentLink& link) { return same_link(link, *url); });
  while (store.size() >= kPaymentLinkCapacity) store.pop_front();
  store.push_back(PreparedPaymentLink{std::move(*url), owner, now_ms});
  return {};
}

std::expected<PreparedPaymentLink, std::string> take_payment_link(PaymentLinkStore& store,
                                                                  std::string_view url_text,
                                                                  std::uint64_t owner,
                                                                  std::uint64_t now_ms) {
  auto url = validate_browser_url(url_text);
  if (!url) return std::unexpected(std::move(url.error()));

  // Entries that are expired, dated after now_ms or owned by someone else are discarded here even
  // when the lookup then fails, and such a link reports kPaymentLinkGone.
  prune_payment_links(store, owner, now_ms);
  auto found = std::ranges::find_if(
      store, [&](const PreparedPaymentLink& link) { return same_link(link, *url); });
  if (found == store.end()) return fail(kPaymentLinkGone);
  // Removing the entry is what makes each link usable once; a second take of the same text finds
  // nothing.
  PreparedPaymentLink taken = std::move(*found);
  store.erase(found);
  return taken;
}

void prune_payment_links(PaymentLinkStore& store, std::uint64_t owner, std::uint64_t now_ms) {
  std::erase_if(store, [&](const PreparedPaymentLink& link) {
    // The future-date test comes first, so the unsigned subtraction cannot wrap. An entry expires
    // at exactly the lifetime: created at 1000, it is gone at 301000.
    return link.owner != owner || now_ms < link.created_ms ||
           now_ms - link.created_ms >= kPaymentLinkLifetimeMs;
  });
}

void clear_payment_links(PaymentLinkStore& store) { store.clear(); }

}  // namespace orvane::core
