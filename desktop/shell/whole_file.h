// Reading a whole small file at start-up, as bytes, without exceptions. A file that is not
// there is told apart from one that is there but cannot be read (a folder in its place, no
// permission, a read error).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace orvane::shell {

enum class FileFailure { absent, unreadable };

std::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path);

}  // namespace orvane::shell
