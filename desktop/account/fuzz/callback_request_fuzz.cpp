// Any bytes on the loopback connection are judged without failing, and a code is handed on
// only when it has the form the sign-in exchange relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "desktop/account/callback_request.h"
#include "platform/runtime/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::account;
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  const CallbackOutcome outcome =
      judge_callback_request(head, "127.0.0.1:41234", "/auth/callback/nonce");
  if (const auto* received = std::get_if<CallbackReceived>(&outcome)) {
    const std::string& code = received->code;
    if (size > kMaxCallbackHead || code.empty() || code.size() > kMaxAuthorizationCode ||
        !orvane::runtime::utf8_is_valid(code)) {
      std::abort();
    }
    for (const char c : code) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
  }
  return 0;
}
