/*
 * Turns a parsed Record into an immutable Url by writing href once and noting where each part
 * begins and ends. It turns a Url back into a Record by slicing those ranges. Url's constructor is
 * private and UrlBuilder is its friend, so build is where every offset gets set. Url's accessors
 * only cut href_ at these offsets, and origin, search and hash below add the rules that slicing
 * alone can't express.
 */
#include <string>

#include "platform/url/record.h"

namespace orvane::url {
namespace detail {

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace detail

Url UrlBuilder::build(const detail::Record& record) {
  Url url;
  std::string& href = url.href_;
  href.reserve(record.scheme.size() + record.username.size() + record.password.size() +
               (record.host ? record.host->text.size() : 0) + record.path.size() +
               (record.query ? record.query->size() : 0) +
               (record.fragment ? record.fragment->size() : 0) + 16);
  href = record.scheme;
  url.scheme_end_ = href.size();
  href += ':';
  if (record.host) {
    href += "//";
    // Without credentials, both ranges collapse to the host start, so username(), password() and
    // has_credentials() read as empty.
    url.username_begin_ = url.username_end_ = href.size();
    if (!record.username.empty() || !record.password.empty()) {
      href += record.username;
      url.username_end_ = href.size();
      // The colon appears only when there is a password, and password_begin_ sits after it, so a
      // user "u" alone serialises as "u@".
      if (!record.password.empty()) href += ':';
      url.password_begin_ = href.size();
      href += record.password;
      url.password_end_ = href.size();
      href += '@';
    } else {
      url.password_begin_ = url.password_end_ = href.size();
    }
    url.host_begin_ = href.size();
    href += record.host->text;
    url.host_end_ = url.port_begin_ = url.port_end_ = href.size();
    if (record.port) {
      href += ':';
      // port_begin_ skips the colon, while host() runs from host_begin_ to port_end_ and so keeps
      // ":8443".
      url.port_begin_ = href.size();
      href += std::to_string(*record.port);
      url.port_end_ = href.size();
    }
  } else {
    url.username_begin_ = url.username_end_ = url.password_begin_ = url.password_end_ =
        url.host_begin_ = url.host_end_ = url.port_begin_ = url.port_end_ = href.size();
    // Keeps a path starting with an empty segment from reading as an authority.
    if (!record.opaque_path && record.path.starts_with("//")) href += "/.";
  }
  url.path_begin_ = href.size();
  href += record.path;
  url.path_end_ = href.size();
  if (record.query) {
    url.query_begin_ = href.size();
    href += '?';
    href += *record.query;
  }
  if (record.fragment) {
    url.fragment_begin_ = href.size();
    href += '#';
    href += *record.fragment;
  }
  url.port_number_ = record.port;
  url.host_kind_ = record.host ? record.host->kind : HostKind::none;
  url.special_ = detail::is_special_scheme(record.scheme);
  url.opaque_path_ = record.opaque_path;
  return url;
}

detail::Record UrlBuilder::record_of(const Url& url) {
  detail::Record record;
  record.scheme = url.scheme();
  record.username = url.username();
  record.password = url.password();
  if (url.host_kind_ != HostKind::none) {
    record.host = detail::Host{url.host_kind_, std::string(url.hostname())};
  }
  record.port = url.port_number_;
  record.path = url.pathname();
  record.opaque_path = url.opaque_path_;
  if (url.has_query()) {
    const std::size_t end = url.has_fragment() ? url.fragment_begin_ : url.href_.size();
    // query_begin_ is the '?' itself, so the +1 leaves it out; the query ends at the '#' or at the
    // end of href.
    record.query = url.part(url.query_begin_ + 1, end);
  }
  if (url.has_fragment()) record.fragment = url.part(url.fragment_begin_ + 1, url.href_.size());
  return record;
}

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    const std::optional<Url> inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out(s);
    out += "://";
    out += host();
    return out;
  }
  return "null";
}

std::string_view Url::search() const {
  if (!has_query()) return {};
  const std::size_t end = has_fragment() ? fragment_begin_ : href_.size();
  return end - query_begin_ > 1 ? part(query_begin_, end) : std::string_view{};
}

std::string_view Url::hash() const {
  if (!has_fragment() || href_.size() - fragment_begin_ < 2) return {};
  return part(fragment_begin_, href_.size());
}

}  // namespace orvane::url
