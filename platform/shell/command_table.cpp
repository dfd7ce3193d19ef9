/*
 * Keeps command handlers by exact name and runs the one a call names, refusing shell-reserved
 * names and empty handlers.
 */
#include "platform/shell/command_table.h"

namespace orvane::shell {

bool CommandTable::add(std::string name, CommandHandler handler) {
  if (name.starts_with("plugin:") || !handler) return false;
  return handlers_.try_emplace(std::move(name), std::move(handler)).second;
}

bool CommandTable::dispatch(CommandCall& call) const {
  auto it = handlers_.find(call.name());
  if (it == handlers_.end()) return false;
  // The call is moved into the handler, so after a true return the caller's call is spent; it
  // stays usable only on false.
  it->second(std::move(call));
  return true;
}

}  // namespace orvane::shell
