/*
 * Copies the layer's pending click into a string, frees the layer's buffer with ov_free, then
 * keeps the text only if, after UTF-8 repair, it parses as a UUID.
 */
#include "desktop/native/bridge/panel_click.h"

#include "desktop/native/ov.h"
#include "platform/runtime/utf8.h"
#include "platform/runtime/uuid.h"

namespace orvane::bridge {

std::optional<std::string> placement_of_click(std::string_view clicked) {
  std::string text = runtime::utf8_replace_invalid(clicked);
  if (!runtime::Uuid::parse(text)) return std::nullopt;
  return text;
}

std::optional<std::string> take_panel_click() {
  char* clicked = ov_take_click();
  if (!clicked) return std::nullopt;
  std::string copy(clicked);
  ov_free(clicked);
  return placement_of_click(copy);
}

}  // namespace orvane::bridge
