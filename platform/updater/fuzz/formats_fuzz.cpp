// The manifest and signature-file readers take bytes from the network: neither may crash, and
// a signature file that reads keeps its trusted comment on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/updater/manifest.h"
#include "platform/updater/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::updater;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const Version running = *parse_version("0.1.6");
  (void)read_manifest(text, running);
  (void)parse_version(text);
  (void)read_public_key(text);
  if (auto signature = read_signature_file(text)) {
    if (signature->trusted_comment.find('\n') != std::string::npos) std::abort();
  }
  (void)read_signature_base64(text);
  return 0;
}
