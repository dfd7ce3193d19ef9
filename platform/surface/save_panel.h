#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::surface {

// One kind of file the save panel lets the person pick.
struct FileType {
  std::string name;       // shown in the panel, e.g. "JSON"
  std::string mime_type;  // "application/json"
  std::string pattern;    // "*.json"
};

// What the save panel asks: its title, the proposed file name (in this folder, when given) and
// the only types it allows.
struct SavePanel {
  std::string title;
  std::string proposed_name;
  std::optional<std::filesystem::path> folder;
  std::vector<FileType> allowed_types;
  bool can_create_folders = true;
};

}  // namespace orvane::surface
