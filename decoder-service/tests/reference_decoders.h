// libpng and libspng as oracles: straight RGBA of the same bytes, or nothing when they refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvane::decoder_service::testing {

std::optional<std::vector<std::uint8_t>> libpng_rgba(std::span<const std::uint8_t> png);
std::optional<std::vector<std::uint8_t>> libspng_rgba(std::span<const std::uint8_t> png);

}  // namespace orvane::decoder_service::testing
