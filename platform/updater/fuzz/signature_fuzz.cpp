// The signature-file and key readers take bytes from the network and the configuration:
// neither may crash, and a signature file that reads keeps its trusted comment on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/updater/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::updater;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)read_public_key(text);
  if (auto signature = read_signature_file(text)) {
    if (signature->trusted_comment.find('\n') != std::string_view::npos) std::abort();
  }
  (void)read_signature_base64(text);
  return 0;
}
