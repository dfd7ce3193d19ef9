// Reading a whole small file at start-up, as bytes, without exceptions: a missing file, a
// folder in its place or a read error all give nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane::shell {

std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace orvane::shell
