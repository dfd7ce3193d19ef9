// The application's commands: the 25 names the workspace may call, each with how it is
// answered. Names are matched exactly (case-sensitive); the command bridge registers nothing
// outside this table.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvane::shell {

enum class Answered {
  at_once,  // on the main thread, before the dispatcher returns
  task,     // by a task on the workers
};

struct CommandName {
  std::string_view name;
  Answered answered;
};

inline constexpr std::array<CommandName, 25> kCommandNames = {{
    {"app_info", Answered::at_once},
    {"diagnostics_get", Answered::at_once},
    {"take_offer_request", Answered::at_once},
    {"software_update_info", Answered::at_once},
    {"api_call", Answered::task},
    {"preferences_set", Answered::task},
    {"sign_out", Answered::task},
    {"retry_sign_out", Answered::task},
    {"session_set", Answered::task},
    {"google_sign_in", Answered::task},
    {"google_cancel", Answered::task},
    {"mfa_list", Answered::task},
    {"mfa_enroll", Answered::task},
    {"mfa_challenge", Answered::task},
    {"mfa_unenroll", Answered::task},
    {"mfa_verify", Answered::task},
    {"mfa_retry_persistence", Answered::task},
    {"reset_device", Answered::task},
    {"save_account_export", Answered::task},
    {"open_browser", Answered::task},
    {"software_update_check", Answered::task},
    {"software_update_install", Answered::task},
    {"test_delivery_start", Answered::task},
    {"test_delivery_stop", Answered::task},
    {"developer_environment_set", Answered::task},
}};

// How the command of exactly this name is answered; nothing for a name outside the table.
constexpr std::optional<Answered> command_answered(std::string_view name) {
  for (const CommandName& command : kCommandNames) {
    if (command.name == name) return command.answered;
  }
  return std::nullopt;
}

}  // namespace orvane::shell
