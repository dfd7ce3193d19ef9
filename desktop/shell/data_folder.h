#pragma once
// The application's data folder: $XDG_DATA_HOME (default ~/.local/share) joined with the
// bundle identifier. Only its owner may enter it (0700); the files in it are 0600.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::desktop {

inline constexpr std::string_view kBundleIdentifier = "com.orvane.desktop";

// Where the folder is; fails when the home folder cannot be determined.
std::expected<std::filesystem::path, std::string> data_folder(std::string_view identifier);

// Creates the folder with every missing parent, each 0700, and makes the folder itself 0700.
// Fails when that fails, or when the folder is not a folder of this user's.
std::expected<void, std::string> create_data_folder(const std::filesystem::path& folder);

}  // namespace orvane::desktop
