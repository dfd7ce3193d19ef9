// Any Keychain item or session_set argument either fails to read or gives a session that is
// written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/account/session_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::account;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto session = read_session_text(text);
  if (!session) return 0;
  const auto written = write_session_text(*session);
  if (!written) std::abort();  // texts that were read are UTF-8
  const auto again = read_session_text(*written);
  if (!again || *again != *session) std::abort();
  return 0;
}
