#pragma once
// The application's commands by exact (case-sensitive) name. A handler receives the call and
// answers it before returning (a synchronous command) or moves it into a task that answers
// later from any thread (an asynchronous one).

#include <functional>
#include <string>
#include <unordered_map>

#include "platform/shell/command.h"

namespace orvane::shell {

using CommandHandler = std::function<void(CommandCall)>;

class CommandTable {
 public:
  // False when the name is taken or belongs to the shell ("plugin:..."): the first one stays.
  bool add(std::string name, CommandHandler handler);

  // Runs the handler of the call's name; false, with the call untouched, when there is none.
  bool dispatch(CommandCall& call) const;

 private:
  std::unordered_map<std::string, CommandHandler> handlers_;
};

}  // namespace orvane::shell
