#include "platform/shell/bridge_script.h"

namespace orvane::shell::detail {

std::string bridge_script(std::string_view command_key) {
  // Z85 has neither quotes nor backslashes, so the key stands in a string literal as it is.
  return "Object.defineProperty(window, \"__ORVANE_BRIDGE__\", { value: Object.freeze({ "
         "desktop: true, key: \"" +
         std::string(command_key) + "\" }) });";
}

}  // namespace orvane::shell::detail
