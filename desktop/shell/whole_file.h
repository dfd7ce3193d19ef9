// Reading and replacing a whole small file, as bytes, without exceptions. A file that is not
// there is told apart from one that is there but cannot be read (a folder in its place, no
// permission, a read error).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::shell {

enum class FileFailure { absent, unreadable };

std::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path);

// Writes `text` through the ".tmp" sibling (mode 0600, a link there is not followed) and a
// rename; the temporary file is flushed to disk before the rename and the folder after it, so
// a crash leaves the old file or the new one, whole. False when it could not be replaced.
bool replace_whole_file(const std::filesystem::path& path, std::string_view text);

}  // namespace orvane::shell
