// For tests: minisign keys and signatures made on the spot, and packages built from a list of
// tar entries, so each test signs exactly the bytes it needs.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/updater/minisign.h"

namespace orvane::updater::testing {

struct TestKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};

  // The Base64 of the public-key file, as the configuration carries it.
  std::string public_base64() const;
};

TestKey make_test_key();

enum class Form { prehashed, legacy };

// The text of a signature file over `content`.
std::string sign(const TestKey& key, std::span<const std::uint8_t> content,
                 std::string_view trusted_comment, Form form = Form::prehashed);
std::string base64_of(std::string_view text);

struct TarEntry {
  enum class Kind { file, folder, symlink, hardlink, fifo, device };
  std::string path;
  Kind kind = Kind::file;
  std::string data{};  // a file's content, a link's target
  mode_t mode = 0644;
  // A sparse file of this declared size: `data` at its start, a hole after it. The package
  // holds only the data, however large the size.
  std::optional<std::uint64_t> sparse_size{};
};

// A gzip-compressed tar of the entries, in order.
std::vector<std::uint8_t> make_package(std::span<const TarEntry> entries);

}  // namespace orvane::updater::testing
