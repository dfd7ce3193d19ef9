#pragma once
// The application's data folder: $XDG_DATA_HOME (default ~/.local/share) joined with the
// bundle identifier. Not created here.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::desktop {

std::expected<std::filesystem::path, std::string> data_folder(std::string_view identifier);

}  // namespace orvane::desktop
