// The Keychain functions: the session item in the secrets store. Any thread; they touch no
// native state.

#include <cstdint>
#include <string>

#include "desktop/native/codes.h"
#include "desktop/native/log_sink.h"
#include "desktop/native/native_access.h"
#include "desktop/native/ov.h"
#include "desktop/native/text_copy.h"

namespace orvane::native {
namespace {

KeychainStatus keychain_status(secrets::Status status) {
  switch (status) {
    case secrets::Status::not_found:
      return KeychainStatus::no_item;
    case secrets::Status::locked:
    case secrets::Status::unavailable:
      return KeychainStatus::cannot_read_now;
    case secrets::Status::absent:
      return KeychainStatus::no_service;
    case secrets::Status::other:
      break;
  }
  return KeychainStatus::other_failure;
}

// The log lines name a failure by the Keychain's own result code for it, so they read the
// same on every platform: item not found, interaction not allowed, no keychain available,
// internal component.
int os_status(secrets::Status status) {
  switch (status) {
    case secrets::Status::not_found:
      return -25300;
    case secrets::Status::locked:
      return -25308;
    case secrets::Status::unavailable:
    case secrets::Status::absent:
      return -25291;
    case secrets::Status::other:
      break;
  }
  return -2070;
}

}  // namespace
}  // namespace orvane::native

using namespace orvane::native;

extern "C" {

char* ov_keychain_get(int32_t* status) {
  auto text = keychain_store()->read();
  KeychainStatus code = text ? KeychainStatus::read : keychain_status(text.error());
  char* copy = text ? copy_text(*text) : nullptr;
  if (text && !copy) code = KeychainStatus::other_failure;
  if (status) *status = static_cast<int32_t>(code);
  return copy;
}

bool ov_keychain_set(const char* text, int32_t* status) {
  auto written = text ? keychain_store()->write(text)
                      : std::expected<void, orvane::secrets::Status>(
                            std::unexpected(orvane::secrets::Status::other));
  if (!written) {
    log_system_line("orvane Keychain save failed (OSStatus " + std::to_string(os_status(written.error())) +
             ")");
  }
  KeychainStatus code = written ? KeychainStatus::read : keychain_status(written.error());
  if (status) *status = static_cast<int32_t>(code);
  return written.has_value();
}

bool ov_keychain_delete(void) {
  auto removed = keychain_store()->remove();
  if (!removed) {
    log_system_line("orvane Keychain delete failed (OSStatus " +
             std::to_string(os_status(removed.error())) + ")");
  }
  return removed.has_value();
}

}  // extern "C"
