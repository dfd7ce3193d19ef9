// The built-in root list: the public root certificates the backend client trusts, generated at
// build time from Debian's ca-certificates bundle (gen_root_list.mjs).
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane::http {

// Concatenated PEM certificates.
std::string_view builtin_roots_pem();
std::size_t builtin_root_count();

}  // namespace orvane::http
