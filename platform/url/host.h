// The host parser: domains (through domain to ASCII), IPv4 in every numeric form, IPv6 and
// opaque hosts, each returned in its serialised form.
#pragma once

#include <optional>
#include <string_view>

#include "platform/url/record.h"

namespace orvane::url::detail {

// `input` is well-formed UTF-8; `opaque` is true for URLs of a non-special scheme.
std::optional<Host> parse_host(std::string_view input, bool opaque);

}  // namespace orvane::url::detail
