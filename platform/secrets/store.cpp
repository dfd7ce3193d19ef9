/*
 * Puts a text check around each implementation's byte-level read and write, so bytes that are not
 * UTF-8 or hold a NUL fail both ways. Removal of a missing item becomes success, so callers never
 * see not_found from remove.
 */
#include "platform/secrets/store.h"

#include <glib.h>

namespace orvane::secrets {
namespace {

// GLib's check also refuses a NUL inside the given length.
bool is_text(std::string_view bytes) {
  return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

}  // namespace

std::expected<std::string, Status> Store::read() {
  auto bytes = read_bytes();
  if (bytes && !is_text(*bytes)) return std::unexpected(Status::other);
  return bytes;
}

std::expected<void, Status> Store::write(std::string_view text) {
  if (!is_text(text)) return std::unexpected(Status::other);
  return write_bytes(text);
}

std::expected<void, Status> Store::remove() {
  auto removed = remove_item();
  // Only not_found is turned into success; every other failure passes through unchanged.
  if (!removed && removed.error() == Status::not_found) return {};
  return removed;
}

}  // namespace orvane::secrets
