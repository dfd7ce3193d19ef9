/*
 * Wraps text for the native layer, refusing any holding a NUL; empty text passes.
 */
#include "desktop/native/bridge/native_text.h"

namespace orvane::bridge {

std::optional<NativeText> NativeText::from(std::string text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return NativeText(std::move(text));
}

}  // namespace orvane::bridge
