/*
 * Release build of developer_environment_set: an argument error and then an untrusted caller are
 * answered before the refusal.
 */
#include "desktop/shell/developer_environment.h"

namespace orvane::desktop {

shell::CommandResult developer_environment_set_release(const shell::CommandCall& call,
                                                       const CallerCheck& check_trusted_window) {
  if (auto environment = call.text_arg("environment"); !environment) {
    return std::unexpected(environment.error());
  }
  if (auto trusted = check_trusted_window(call); !trusted) {
    return std::unexpected(trusted.error());
  }
  // The decoded environment text is never used here.
  return std::unexpected(std::string(kEndpointSwitchingRefused));
}

}  // namespace orvane::desktop
