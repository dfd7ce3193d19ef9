/*
 * Copies a string view into a malloc'd buffer one byte longer than the text, then adds the
 * terminating NUL.
 */
#include "desktop/native/text_copy.h"

#include <cstdlib>
#include <cstring>

namespace orvane::native {

char* copy_text(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace orvane::native
