/*
 * Builds the error texts that commands answer with, and the objects a command handler works with.
 * WebViewRef reads the page URL. Channel posts messages to the page on the main thread.
 * CommandReply answers exactly once. CommandCall checks typed arguments. A view reference records
 * the view's document when it is made. A channel message reaches the page only if that view still
 * exists and still shows the same document.
 */
#include "platform/shell/command.h"

#include <utility>

#include "platform/shell/json_text.h"
#include "platform/shell/main_dispatcher.h"
#include "platform/shell/view_handle.h"

namespace orvane::shell {

std::string unknown_command_error(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string argument_error(std::string_view command, std::string_view argument,
                           std::string_view expected) {
  return "Invalid argument \"" + std::string(argument) + "\" for command \"" +
         std::string(command) + "\": expected " + std::string(expected) + ".";
}

std::string refused_command_error(std::string_view command) {
  return "Command \"" + std::string(command) + "\" is not allowed.";
}

std::string missing_state_error(std::string_view command) {
  return "Command \"" + std::string(command) +
         "\" cannot run before the application state is ready.";
}

// A view with no page: current_url asks the given source instead, and an empty source yields no
// URL. It has no dispatcher, so a Channel made from it cannot send.
WebViewRef WebViewRef::without_page(UrlSource url) {
  WebViewRef view;
  view.url_source_ = std::make_shared<const UrlSource>(std::move(url));
  return view;
}

// The handle is held weakly, so a reference does not keep a closed view alive.
WebViewRef::WebViewRef(const std::shared_ptr<detail::ViewHandle>& handle,
                       std::shared_ptr<GlibMainDispatcher> dispatcher)
    : handle_(handle), dispatcher_(std::move(dispatcher)), document_(handle->document) {}

std::optional<std::string> WebViewRef::current_url() const {
  // A URL source, when set, wins over any view.
  if (url_source_) return *url_source_ ? (*url_source_)() : std::nullopt;
  auto handle = handle_.lock();
  if (!handle || !handle->view) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(handle->view);
  if (!uri) return std::nullopt;
  return std::string(uri);
}

Channel::Channel(WebViewRef view, std::int64_t id) : view_(std::move(view)), id_(id) {}

// The message becomes text before posting, so the main-thread task carries only a string. The
// result is false without a dispatcher, or when try_post refuses.
bool Channel::send(const nlohmann::json& message) const {
  if (!view_.dispatcher_) return false;
  return view_.dispatcher_->try_post([handle = view_.handle_, document = view_.document_, id = id_,
                                      text = detail::json_text(message)] {
    auto h = handle.lock();
    // Skipped silently when the view is gone or now shows a document other than the recorded one.
    if (h && h->view && h->document == document) {
      detail::call_page(h->view, id, text);
    }
  });
}

CommandReply::CommandReply(Deliver deliver) : deliver_(std::move(deliver)) {}

// The moved-from reply is left without a deliver function, so its destructor sends nothing.
CommandReply::CommandReply(CommandReply&& other) noexcept
    : deliver_(std::exchange(other.deliver_, nullptr)) {}

// A reply dropped unanswered sends kCouldNotComplete as an error; after send this does nothing.
CommandReply::~CommandReply() { send(std::unexpected(std::string(kCouldNotComplete))); }

void CommandReply::send(CommandResult result) {
  if (!deliver_) return;
  // Cleared before calling, so a second send, a destructor or a re-entrant call from deliver
  // itself does nothing.
  auto deliver = std::exchange(deliver_, nullptr);
  deliver(std::move(result));
}

CommandCall::CommandCall(std::string name, nlohmann::json args, std::string window_label,
                         WebViewRef view, std::shared_ptr<const StateRegistry> state,
                         CommandReply reply)
    : name_(std::move(name)),
      args_(std::move(args)),
      window_label_(std::move(window_label)),
      view_(std::move(view)),
      state_(std::move(state)),
      reply_(std::move(reply)) {}

const nlohmann::json* CommandCall::find(std::string_view argument) const {
  // Arguments that are not an object, such as null or an array, count as missing.
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(argument);
  return it == args_.end() ? nullptr : &*it;
}

std::expected<std::string, std::string> CommandCall::text_arg(std::string_view argument) const {
  const nlohmann::json* value = find(argument);
  if (!value || !value->is_string()) {
    return std::unexpected(argument_error(name_, argument, "a string"));
  }
  return value->get_ref<const std::string&>();
}

std::expected<bool, std::string> CommandCall::bool_arg(std::string_view argument) const {
  const nlohmann::json* value = find(argument);
  if (!value || !value->is_boolean()) {
    return std::unexpected(argument_error(name_, argument, "a boolean"));
  }
  return value->get<bool>();
}

std::expected<nlohmann::json, std::string> CommandCall::value_arg(std::string_view argument) const {
  const nlohmann::json* value = find(argument);
  if (!value) return std::unexpected(argument_error(name_, argument, "a value"));
  return *value;
}

// Accepts only an object with exactly one member, an integer "channel". For example {"channel": 7}
// gives Channel(view_, 7), while {"channel": 7, "x": 1} and {"channel": "7"} are rejected.
std::expected<Channel, std::string> CommandCall::channel_arg(std::string_view argument) const {
  const nlohmann::json* value = find(argument);
  if (value && value->is_object() && value->size() == 1) {
    auto id = value->find("channel");
    if (id != value->end() && id->is_number_integer()) {
      return Channel(view_, id->get<std::int64_t>());
    }
  }
  return std::unexpected(argument_error(name_, argument, "a channel"));
}

}  // namespace orvane::shell
