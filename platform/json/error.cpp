/*
 * Builds the paths in error keys, prefixing a member name or an array index to the inner key and
 * cutting and escaping member names first.
 */
#include "platform/json/error.h"

#include <cstdio>

#include "platform/runtime/utf8.h"

namespace orvane::json {
namespace {

// A member name as an error shows it: names come from outside and errors reach the log.
std::string shown_name(std::string_view name) {
  const std::string_view kept = runtime::utf8_cut(name, kMaxShownNameScalars);
  std::string out;
  for (char c : kept) {
    const auto byte = static_cast<unsigned char>(c);
    // Controls and DEL become `\x` plus two hex digits (newline gives `\x0a`; five bytes hold that
    // and the NUL); bytes from 0x80 pass, keeping UTF-8.
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  if (kept.size() < name.size()) out += "...";
  return out;
}

}  // namespace

std::string Error::describe() const { return key.empty() ? message : key + ": " + message; }

Error Error::in_member(std::string_view name) const {
  std::string path = shown_name(name);
  // An element path joins without a dot: inner "[1].source" under "factors" gives
  // "factors[1].source", inner "source" gives "factors.source".
  if (!key.empty() && key.front() != '[') path += '.';
  return {path + key, message};
}

Error Error::in_element(std::size_t index) const {
  std::string path = "[" + std::to_string(index) + "]";
  if (!key.empty() && key.front() != '[') path += '.';
  return {path + key, message};
}

}  // namespace orvane::json
