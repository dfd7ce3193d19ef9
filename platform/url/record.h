// The URL record the parser fills in, and its conversion to and from the serialised Url.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/url/url.h"

namespace orvane::url {
namespace detail {

struct Host {
  HostKind kind;
  std::string text;  // serialised: IPv6 in brackets, IPv4 dotted
};

struct Record {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;
  // A list path as its serialisation, each segment after a "/" ("" is the empty list), or
  // the opaque path.
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace detail

class UrlBuilder {
 public:
  // The URL serialiser: the href and the offsets of every part.
  static Url build(const detail::Record& record);
  static detail::Record record_of(const Url& url);
};

}  // namespace orvane::url
