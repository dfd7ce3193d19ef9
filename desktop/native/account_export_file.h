#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace orvane::native {

// Writes the bytes to a new file in the destination's folder, under a short random name that
// nothing holds yet, flushes it to disk and moves it over the destination, so the destination
// holds either its old content or all of the new, and no other file is touched. The file is the
// user's only (0600). False on any failure, with the destination unchanged and the temporary
// file gone.
bool write_file_atomically(const std::filesystem::path& destination,
                           std::span<const std::uint8_t> bytes);

}  // namespace orvane::native
