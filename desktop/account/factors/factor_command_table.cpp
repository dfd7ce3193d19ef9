// The factor commands in the command table, with their argument decoders.
#include "desktop/account/factors/factor_commands.h"
#include "desktop/account/factors/factor_verify.h"
#include "desktop/shell/command_bridge.h"

namespace orvane::account {
namespace {

using shell::CommandCall;
using shell::CommandResult;
using shell::NoArguments;

// Reads the three arguments in order and stops at the first failure with text_arg's own error.
// Nothing beyond text_arg's checks is applied here.
std::expected<VerifyArguments, std::string> decode_verify(const CommandCall& call) {
  auto factor_id = call.text_arg("factorId");
  if (!factor_id) return std::unexpected(factor_id.error());
  auto challenge_id = call.text_arg("challengeId");
  if (!challenge_id) return std::unexpected(challenge_id.error());
  auto code = call.text_arg("code");
  if (!code) return std::unexpected(code.error());
  return VerifyArguments{std::move(*factor_id), std::move(*challenge_id), std::move(*code)};
}

// These are not coroutines. They return the command's awaitable directly, dropping NoArguments so
// that the zero-argument commands fit the (state, argument) shape.
asio::awaitable<CommandResult> run_list(std::shared_ptr<shell::AppState> state, NoArguments) {
  return mfa_list(std::move(state));
}

asio::awaitable<CommandResult> run_retry(std::shared_ptr<shell::AppState> state, NoArguments) {
  return mfa_retry_persistence(std::move(state));
}

}  // namespace

bool register_factor_commands(shell::CommandTable& table) {
  // && stops at the first failed registration, so on false the table may already hold the commands
  // added before it.
  return shell::add_task_command(table, "mfa_list", shell::no_arguments, run_list) &&
         shell::add_task_command(table, "mfa_enroll", shell::text_argument("friendlyName"),
                                 mfa_enroll) &&
         shell::add_task_command(table, "mfa_challenge", shell::text_argument("factorId"),
                                 mfa_challenge) &&
         shell::add_task_command(table, "mfa_unenroll", shell::text_argument("factorId"),
                                 mfa_unenroll) &&
         shell::add_task_command(table, "mfa_verify", decode_verify, mfa_verify) &&
         shell::add_task_command(table, "mfa_retry_persistence", shell::no_arguments, run_retry);
}

}  // namespace orvane::account
