#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::runtime {

// A 128-bit UUID value. Parsing accepts any version and variant; generation makes version 4.
class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr Uuid() = default;  // the nil UUID
  explicit constexpr Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // A random version 4 UUID from the kernel's entropy source.
  static std::expected<Uuid, std::string> random_v4();

  // Accepts, with hexadecimal digits in either case: 32 digits ("simple"), the 36-character
  // hyphenated form (8-4-4-4-12), that form in braces, and that form after "urn:uuid:"
  // (prefix in any case, as URN schemes and namespaces are case-insensitive).
  static std::expected<Uuid, std::string> parse(std::string_view text);

  const Bytes& bytes() const { return bytes_; }

  std::string hyphenated() const;  // lower-case, 36 characters
  std::string simple() const;      // lower-case, 32 characters

  friend bool operator==(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace orvane::runtime
