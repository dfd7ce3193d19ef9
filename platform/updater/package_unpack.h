// Unpacks an update package, a gzip-compressed tar of the install tree, into a new folder.
//
// Only folders, regular files and relative symbolic links are accepted; a link target may not
// climb (".."), since whether a climbing link stays inside depends on links that later entries
// may add. Paths must be relative and may not climb either; every folder on an entry's path
// must be a real folder of the tree (never a link), so nothing is written through a link.
// Devices, FIFOs, sockets and hard links are refused. Nobody but the owner may write: a file
// gets 0755 when its entry lets anyone run it, else 0644, and a folder 0755. The entry count and
// the unpacked size are capped, the size by what each file's entry declares (a sparse file's
// whole length, however little of it the package holds); the package's own length is its
// caller's cap. A file is as long as its entry declares, also where it ends in a hole. Every
// file and folder reaches the disk before the unpacking succeeds.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "platform/updater/write_layer.h"

namespace orvane::updater {

struct UnpackLimits {
  std::size_t max_entries = 20'000;
  std::uint64_t max_bytes = 1024ull * 1024 * 1024;  // of regular files' declared sizes
};

// `into` must be an existing empty folder. On failure it holds whatever was unpacked so far;
// the caller removes it.
std::expected<void, std::string> unpack_package(std::span<const std::uint8_t> package,
                                                const std::filesystem::path& into,
                                                const UnpackLimits& limits = {},
                                                const WriteLayer& writes = system_writes());

}  // namespace orvane::updater
