// The UTS 46 (Unicode 16.0) IDNA mapping table, generated at build time by gen_idna_table.mjs.
#pragma once

#include <cstdint>
#include <span>

namespace orvane::url::detail {

enum class IdnaStatus : std::uint8_t { valid, mapped, disallowed, deviation, ignored };

// Covers code points from `first` up to the next range's `first`. A mapped range replaces each
// of its code points with kIdnaMappingPool[offset, offset + length).
struct IdnaRange {
  char32_t first;
  IdnaStatus status;
  std::uint8_t length;
  std::uint16_t offset;
};

// Sorted by `first`, starting at 0 and covering every code point.
extern const std::span<const IdnaRange> kIdnaRanges;
extern const std::span<const char32_t> kIdnaMappingPool;

}  // namespace orvane::url::detail
