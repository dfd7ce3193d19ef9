// The status-bar icon handed to the native layer: the 64 x 64 PNG artwork of
// artwork/status-icon.png (drawn by artwork/make_icons.py), embedded at build time.
#pragma once

#include <cstdint>
#include <span>

namespace orvane::desktop {

std::span<const std::uint8_t> status_icon_png();

}  // namespace orvane::desktop
