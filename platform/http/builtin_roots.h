// The built-in root list: the public root certificates the backend client trusts, the Mozilla
// set of Debian's ca-certificates, kept in builtin_roots.cpp by scripts/update-root-list.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane::http {

// Concatenated PEM certificates.
std::string_view builtin_roots_pem();
std::size_t builtin_root_count();

}  // namespace orvane::http
