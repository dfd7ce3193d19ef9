// The rule set and the complete-stream check on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decoder-service/complete_stream.h"
#include "decoder-service/png_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!ov_creative_validate_png(data, size, &width, &height)) return 0;
  if (width < 1 || width > 512 || height < 1 || height > 512) std::abort();
  ov_creative_complete_zlib(data, size, width, height);
  return 0;
}
