#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace orvane::runtime {

// Fills `out` from the kernel's entropy source (getrandom). Fails only when the source does.
std::expected<void, std::string> random_bytes(std::span<std::uint8_t> out);

}  // namespace orvane::runtime
