/*
 * Makes the per-process command key and compares a presented key against it; when a key cannot be
 * made, the process stops rather than run without one.
 */
#include "platform/shell/command_key.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/entropy.h"
#include "platform/runtime/z85.h"

namespace orvane::shell {

std::string make_command_key() {
  std::array<std::uint8_t, 16> bytes{};
  auto filled = runtime::random_bytes(bytes);
  // The entropy error is carried into the encoder's result type, so the single check below covers
  // a failed fill and a failed encoding alike.
  auto key = filled ? runtime::z85_encode(bytes) : std::unexpected(filled.error());
  if (!key) {
    std::fputs("orvane: the command key cannot be made from the system's entropy source\n", stderr);
    std::abort();
  }
  return *key;
}

bool command_keys_match(std::string_view expected, std::string_view given) {
  // Only texts of equal length are compared, by OR-ing the XOR of every byte pair, so the loop
  // never stops early at the first difference.
  if (expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return diff == 0;
}

}  // namespace orvane::shell
