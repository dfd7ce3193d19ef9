// The failed result of an operation whose error is a text for the person or the caller.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvane::runtime {

inline std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace orvane::runtime
