// The command bridge: how every module registers a command of the application into the
// shell's CommandTable, so that each command runs the same steps in the same order:
//
//   1. the shared AppState from the call's state registry (none yet: the shell's
//      missing-state error);
//   2. the arguments, decoded from the JSON object the page sent (camelCase keys; a failure
//      answers the decoder's error, normally the shell's argument error naming the argument
//      and the command);
//   3. check_trusted_window ("Untrusted window.", or the generic failure text when the view's
//      URL cannot be read or parsed);
//   4. the command's own work, whose result is the answer.
//
// An argument error therefore reaches even an untrusted caller, and nothing of the work runs
// for one. Commands answered at once run every step on the main thread before the dispatcher
// returns. Task commands run steps 2 to 4 in a task of their own on state->executor; a task
// that is dropped or fails before answering answers the generic failure text (the call's
// reply does that when it is destroyed), so every call gets exactly one answer.
//
// Registering (names must be in kCommandNames with the matching way of answering):
//
//   add_command_at_once(table, "take_offer_request", no_arguments,
//                       [](AppState& state, NoArguments) -> CommandResult { ... });
//
//   add_task_command(table, "mfa_enroll", text_argument("friendlyName"),
//                    [](std::shared_ptr<AppState> state,
//                       std::string friendly_name) -> asio::awaitable<CommandResult> {
//                      ...
//                      co_return nlohmann::json(nullptr);
//                    });
//
// A decoder is any copyable callable `(const CommandCall&) -> std::expected<Args, std::string>`
// (CommandCall's text_arg, bool_arg, value_arg and channel_arg give the shell's argument
// errors). The work is a copyable callable: `(AppState&, Args) -> CommandResult` at once, or
// `(std::shared_ptr<AppState>, Args) -> asio::awaitable<CommandResult>` for a task; a task's
// work object lives until its task ends, so a coroutine lambda may capture by value.
//
// In a task's work, name a lambda before awaiting something built from it
// (`auto read = [view] {...}; co_await runtime::on_main(main, std::move(read));`): g++ 12
// destroys the captures of a lambda written inside a co_await expression twice.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "desktop/shell/app_state.h"
#include "desktop/shell/command_names.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/spawn.h"
#include "platform/shell/command.h"
#include "platform/shell/command_table.h"

namespace orvane::shell {

inline constexpr std::string_view kUntrustedWindow = "Untrusted window.";

// The error form of a command result; the text is copied.
inline std::unexpected<std::string> command_error(std::string_view text) {
  return std::unexpected(std::string(text));
}

using TrustCheck = std::expected<void, std::string>;

// The caller check, on the main thread (commands answered at once): the calling window is
// labelled exactly "main" and its web view shows the trusted origin. The URL is read
// directly, without a pass through the event loop.
TrustCheck check_trusted_window(const CommandCall& call);

// The same check from a task: the URL is read on the main thread through
// state.app->main(), awaited without blocking the worker. No lock of the state is held.
asio::awaitable<TrustCheck> check_trusted_window(const CommandCall& call, AppState& state);

// Decoders.
struct NoArguments {};
inline std::expected<NoArguments, std::string> no_arguments(const CommandCall&) {
  return NoArguments{};
}
// One text argument under `name`.
inline auto text_argument(std::string name) {
  return [name = std::move(name)](const CommandCall& call) { return call.text_arg(name); };
}

template <typename Decode>
using ArgumentsOf = typename std::invoke_result_t<const Decode&, const CommandCall&>::value_type;

// Adds a handler that runs the steps itself (a command that needs no state). False when the
// name is not in kCommandNames with this way of answering, or is already registered.
bool add_listed_command(CommandTable& table, std::string name, Answered answered,
                        CommandHandler handler);

namespace detail {

template <typename Decode, typename Work>
asio::awaitable<void> run_command_task(CommandCall call, std::shared_ptr<AppState> state,
                                       Decode decode, Work work) {
  auto args = decode(call);
  if (!args) {
    call.answer(command_error(args.error()));
    co_return;
  }
  TrustCheck trusted = co_await check_trusted_window(call, *state);
  if (!trusted) {
    call.answer(command_error(trusted.error()));
    co_return;
  }
  call.answer(co_await work(state, std::move(*args)));
}

template <typename Decode, typename Work>
void run_command_at_once(CommandCall call, const Decode& decode, const Work& work) {
  auto state = call.state<AppState>();
  if (!state) return call.answer(command_error(missing_state_error(call.name())));
  auto args = decode(call);
  if (!args) return call.answer(command_error(args.error()));
  if (TrustCheck trusted = check_trusted_window(call); !trusted) {
    return call.answer(command_error(trusted.error()));
  }
  call.answer(work(*state, std::move(*args)));
}

}  // namespace detail

// A command answered at once on the main thread. False as for add_listed_command.
template <typename Decode, typename Work>
bool add_command_at_once(CommandTable& table, std::string name, Decode decode, Work work) {
  static_assert(std::is_invocable_r_v<CommandResult, const Work&, AppState&, ArgumentsOf<Decode>>,
                "work: (AppState&, Args) -> CommandResult");
  return add_listed_command(table, std::move(name), Answered::at_once,
                            [decode = std::move(decode), work = std::move(work)](CommandCall call) {
                              detail::run_command_at_once(std::move(call), decode, work);
                            });
}

// A command answered by a task of its own on state->executor. False as for add_listed_command.
template <typename Decode, typename Work>
bool add_task_command(CommandTable& table, std::string name, Decode decode, Work work) {
  static_assert(std::is_invocable_r_v<asio::awaitable<CommandResult>, const Work&,
                                      std::shared_ptr<AppState>, ArgumentsOf<Decode>>,
                "work: (std::shared_ptr<AppState>, Args) -> asio::awaitable<CommandResult>");
  return add_listed_command(
      table, std::move(name), Answered::task,
      [decode = std::move(decode), work = std::move(work)](CommandCall call) {
        auto state = call.state<AppState>();
        if (!state) return call.answer(command_error(missing_state_error(call.name())));
        asio::any_io_executor executor = state->executor;
        runtime::spawn(executor,
                       detail::run_command_task(std::move(call), std::move(state), decode, work));
      });
}

}  // namespace orvane::shell
