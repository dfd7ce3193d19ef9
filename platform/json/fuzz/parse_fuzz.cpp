// Any text either fails to parse or gives a value that writes out and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/parse.h"
#include "platform/json/write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = orvane::json::parse(text);
  if (!value) return 0;
  const auto written = orvane::json::write(*value, orvane::json::Layout::compact);
  if (!written) std::abort();  // parsed strings are UTF-8, so writing cannot fail
  const auto again = orvane::json::parse(*written);
  if (!again || *again != *value) std::abort();
  return 0;
}
