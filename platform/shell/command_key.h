#pragma once
// The per-process command key: 16 bytes from the system's entropy source written as 20
// characters of Z85. The shell places it in the page's bridge script and requires it on every
// command call, so that only the script the shell injected into its own top-level page can
// call (script message handlers are visible to every frame of a view). Never logged.

#include <string>
#include <string_view>

namespace orvane::shell {

// Stops the process when the entropy source fails: running without a key is not an option.
std::string make_command_key();

// Compares in time independent of where the texts differ.
bool command_keys_match(std::string_view expected, std::string_view given);

}  // namespace orvane::shell
