// Strict decoders accept only canonical text: whatever they accept encodes back to the same
// bytes. UTF-8 replacement always gives valid text with the same scalar count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/base64.h"
#include "platform/runtime/rfc3339.h"
#include "platform/runtime/utf8.h"
#include "platform/runtime/uuid.h"
#include "platform/runtime/white_space.h"
#include "platform/runtime/z85.h"

namespace {

// Aborting makes the fuzzing engine record the current input as a crash.
void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::runtime;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Base64 and Z85 round trips compare text, so any non-canonical input a decoder accepts fails
  // here.
  if (const auto bytes = base64_decode(text)) require(base64_encode(*bytes) == text);
  if (const auto bytes = base64url_decode(text)) require(base64url_encode(*bytes) == text);
  if (const auto bytes = z85_decode(text)) require(z85_encode(*bytes).value() == text);
  // UUID and RFC 3339 round trips compare parsed values, not text: reparsing the canonical form
  // must give the same value.
  if (const auto uuid = Uuid::parse(text)) require(Uuid::parse(uuid->hyphenated()) == uuid);
  if (const auto time = parse_rfc3339(text))
    require(parse_rfc3339(format_rfc3339_utc(*time)) == time);

  const std::string replaced = utf8_replace_invalid(text);
  require(utf8_is_valid(replaced));
  require(utf8_scalar_count(replaced) == utf8_scalar_count(text));
  // Replacement leaves text unchanged exactly when it was already valid.
  require(utf8_is_valid(text) == (replaced == text));
  // Cutting at the full byte length must keep every byte.
  require(utf8_cut(text, size).size() == size);

  const std::string_view trimmed = trim_white_space(text);
  // The trimmed view must lie within the input's bytes.
  require(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + size);
  return 0;
}
