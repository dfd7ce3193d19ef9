// The manifest reader takes bytes from the network: it may not crash, and an offer it reads is
// always of a version newer than the running one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/updater/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::updater;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const Version running = *parse_version("0.1.6");
  if (auto offer = read_manifest(text, running); offer && *offer) {
    const auto offered = parse_version((*offer)->version);
    if (!offered || *offered <= running) std::abort();
  }
  (void)parse_version(text);
  return 0;
}
