/*
 * Reads and writes the saved session through the native keychain calls, and keeps the cache's
 * pending-save flag in step with them. load_saved_session turns each native status into either no
 * session or an error text, then parses the stored text and drops a session of another backend.
 * replace_cached_session marks a new session as unsaved, and flush_pending_session_save clears
 * that mark only after a write succeeds.
 */
#include "desktop/account/session_store.h"

#include <cstdint>

#include "desktop/account/session_text.h"
#include "desktop/native/codes.h"
#include "desktop/native/ov.h"
#include "platform/runtime/utf8.h"

namespace orvane::account {

std::expected<std::optional<Session>, std::string> load_saved_session(
    std::string_view backend_base) {
  // Preset to other_failure so that a native call that leaves the status unset falls into the
  // unreadable case.
  auto status = static_cast<std::int32_t>(native::KeychainStatus::other_failure);
  char* stored = ov_keychain_get(&status);
  if (stored == nullptr) {
    switch (static_cast<native::KeychainStatus>(status)) {
      case native::KeychainStatus::no_item:
        return std::nullopt;
      case native::KeychainStatus::no_service:
        // A keyring may still come (one started after the program): not a read of nothing.
        return std::unexpected(std::string(kNoKeyringService));
      case native::KeychainStatus::cannot_read_now:
        return std::unexpected(std::string(kKeychainLocked));
      default:
        return std::unexpected(std::string(kKeychainUnreadable));
    }
  }
  // The text is taken into a std::string with invalid UTF-8 replaced before the native buffer is
  // freed, so nothing below touches the buffer after ov_free.
  std::string text = runtime::utf8_replace_invalid(stored);
  ov_free(stored);
  auto session = read_session_text(text);
  // A stored text that does not parse is reported just like an item that could not be read.
  if (!session) return std::unexpected(std::string(kKeychainUnreadable));
  // A session of another backend project is not ours to use, and not an error either.
  if (session->project_url != backend_base) return std::nullopt;
  return std::move(*session);
}

std::expected<void, std::string> save_session_to_keychain(const Session& session) {
  auto text = write_session_text(session);
  auto status = static_cast<std::int32_t>(native::KeychainStatus::other_failure);
  // When the text cannot be written (invalid UTF-8), the keychain is not called and the status
  // stays other_failure, which yields the save-failed text.
  if (text && ov_keychain_set(text->c_str(), &status)) return {};
  if (status == static_cast<std::int32_t>(native::KeychainStatus::no_service)) {
    return std::unexpected(std::string(kNoKeyringService));
  }
  return std::unexpected(std::string(kKeychainSaveFailed));
}

void replace_cached_session(SessionCache& cache, Session session) {
  cache.session = std::move(session);
  cache.pending_save = true;
}

std::expected<void, std::string> flush_pending_session_save(SessionCache& cache) {
  // With nothing pending there is nothing to write.
  if (!cache.pending_save) return {};
  // With no session cached, the flag is cleared without any write.
  if (cache.session) {
    if (auto saved = save_session_to_keychain(*cache.session); !saved) return saved;
  }
  cache.pending_save = false;
  return {};
}

}  // namespace orvane::account
