// The WHATWG URL Standard's basic URL parser and serialiser, its domain to ASCII (UTS 46) and
// the application/x-www-form-urlencoded format.
//
// Hand-written because no WHATWG parser is packaged for the build, and libidn2 applies IDNA2008,
// which refuses hosts the URL Standard accepts. Everything here is UTF-8 text; ill-formed UTF-8
// is read as the Standard reads it after decoding, each bad sequence one U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::url {

enum class HostKind { none, domain, ipv4, ipv6, opaque, empty };

// One parsed URL. Immutable; every accessor reads the serialisation, so the parts always agree
// with href(). The accessors follow the URL API's getters (search() and hash() keep their "?" and
// "#" and are empty when the part is absent or empty), except that scheme() has no ":".
class Url {
 public:
  const std::string& href() const { return href_; }
  // The serialised origin: "scheme://host[:port]" for http(s), ws(s) and ftp, the inner URL's
  // origin for blob: over http(s), and "null" for every opaque origin (file: included).
  std::string origin() const;
  std::string_view scheme() const { return part(0, scheme_end_); }
  std::string_view username() const { return part(username_begin_, username_end_); }
  std::string_view password() const { return part(password_begin_, password_end_); }
  // The host with ":port" when there is a port.
  std::string_view host() const { return part(host_begin_, port_end_); }
  std::string_view hostname() const { return part(host_begin_, host_end_); }
  // Empty when there is no port or it was the scheme's default.
  std::string_view port() const { return part(port_begin_, port_end_); }
  std::optional<std::uint16_t> port_number() const { return port_number_; }
  std::string_view pathname() const { return part(path_begin_, path_end_); }
  std::string_view search() const;
  std::string_view hash() const;
  // The query and fragment as present in the URL, even when empty ("https://a/?" has a query).
  bool has_query() const { return query_begin_ != npos; }
  bool has_fragment() const { return fragment_begin_ != npos; }
  HostKind host_kind() const { return host_kind_; }
  bool is_special() const { return special_; }
  bool has_opaque_path() const { return opaque_path_; }
  bool has_credentials() const {
    return username_end_ > username_begin_ || password_end_ > password_begin_;
  }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class UrlBuilder;
  static constexpr std::size_t npos = std::string::npos;

  Url() = default;
  std::string_view part(std::size_t begin, std::size_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }

  std::string href_;
  std::size_t scheme_end_ = 0;
  std::size_t username_begin_ = 0, username_end_ = 0;
  std::size_t password_begin_ = 0, password_end_ = 0;
  std::size_t host_begin_ = 0, host_end_ = 0;
  std::size_t port_begin_ = 0, port_end_ = 0;
  std::size_t path_begin_ = 0, path_end_ = 0;
  std::size_t query_begin_ = npos;     // the "?"
  std::size_t fragment_begin_ = npos;  // the "#"
  std::optional<std::uint16_t> port_number_;
  HostKind host_kind_ = HostKind::none;
  bool special_ = false;
  bool opaque_path_ = false;
};

// The basic URL parser: `input` against `base` (when given). nullopt is the Standard's failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The Standard's domain to ASCII (not strict): UTS 46 ToASCII with CheckHyphens, VerifyDnsLength
// and UseSTD3ASCIIRules off, CheckBidi and CheckJoiners on, nontransitional; an ASCII domain is
// only lower-cased. Fails on an empty result or a forbidden domain code point.
std::optional<std::string> domain_to_ascii(std::string_view domain);

struct FormField {
  std::string name;
  std::string value;
  friend bool operator==(const FormField&, const FormField&) = default;
};

// application/x-www-form-urlencoded, UTF-8 only: "a=b&c=d", space as "+".
std::string form_urlencoded_serialize(std::span<const FormField> fields);
std::vector<FormField> form_urlencoded_parse(std::string_view text);

}  // namespace orvane::url
