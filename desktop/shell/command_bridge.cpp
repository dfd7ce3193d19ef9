/*
 * Checks a command's caller in two forms that share judge_url: directly on the main thread, and
 * from a task whose URL read is posted to the main dispatcher and awaited. It also registers
 * handlers only under names whose way of answering matches the command table.
 */
#include "desktop/shell/command_bridge.h"

#include <optional>

#include "desktop/shell/failure_trace.h"
#include "desktop/shell/trusted_origin.h"
#include "platform/runtime/main_dispatcher.h"
#include "platform/url/url.h"

namespace orvane::shell {
namespace {

constexpr std::string_view kMainWindow = "main";

// The reason goes to the failure trace with the command name, while the caller sees only the
// generic failure text, not kUntrustedWindow.
TrustCheck unreadable_address(const CommandCall& call, std::string_view why) {
  trace_generic_failure(call.name(), "the window check", why);
  return command_error(kGenericFailure);
}

// The part of the check that follows reading the URL.
TrustCheck judge_url(const CommandCall& call, const std::optional<std::string>& url_text) {
  if (!url_text) return unreadable_address(call, "the page has no address");
  std::optional<url::Url> url = url::parse(*url_text);
  if (!url) return unreadable_address(call, "the page's address does not parse");
  if (!desktop::is_trusted_origin(*url)) return command_error(kUntrustedWindow);
  // An empty expected means the caller passed.
  return {};
}

// A plain function, not a coroutine: g++ 12 destroys the captures of a lambda written inside a
// co_await expression twice.
asio::awaitable<runtime::Received<std::optional<std::string>>> url_from_main(
    runtime::MainDispatcher& main, const WebViewRef& view) {
  // The view is captured by value, so the lambda run on the main thread holds its own copy.
  return runtime::on_main(main, [view] { return view.current_url(); });
}

}  // namespace

TrustCheck check_trusted_window(const CommandCall& call) {
  // The label is checked first, so other windows are refused without reading any URL.
  if (call.window_label() != kMainWindow) return command_error(kUntrustedWindow);
  return judge_url(call, call.web_view().current_url());
}

asio::awaitable<TrustCheck> check_trusted_window(const CommandCall& call, AppState& state) {
  if (call.window_label() != kMainWindow) co_return command_error(kUntrustedWindow);
  runtime::Received<std::optional<std::string>> url =
      co_await url_from_main(state.app->main(), call.web_view());
  // An empty Received means the main thread gave no value, and is treated like an unreadable
  // address.
  if (!url) co_return unreadable_address(call, "the main thread gave no address");
  co_return judge_url(call, *url);
}

bool add_listed_command(CommandTable& table, std::string name, Answered answered,
                        CommandHandler handler) {
  // An unlisted name gives nullopt, which never equals `answered`, so it is refused; table.add's
  // answer decides the rest.
  if (command_answered(name) != answered) return false;
  return table.add(std::move(name), std::move(handler));
}

}  // namespace orvane::shell
