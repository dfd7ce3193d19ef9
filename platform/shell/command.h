#pragma once
// One command call from a page: its name, JSON arguments, the calling window (supplied by the
// shell, never by the page), the shared state, and the reply. The reply is answered exactly
// once: by answer(), or, when the call is dropped unanswered, with kCouldNotComplete. A call may
// be moved to another thread and answered there; the answer is carried to the main thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/state_registry.h"

namespace orvane::shell {

class GlibMainDispatcher;
namespace detail {
struct ViewHandle;
}

using CommandResult = std::expected<nlohmann::json, std::string>;

inline constexpr std::string_view kCouldNotComplete = "The operation could not be completed.";
inline constexpr std::string_view kInvalidCommandKey = "Untrusted window.";
std::string unknown_command_error(std::string_view command);
std::string argument_error(std::string_view command, std::string_view argument,
                           std::string_view expected);
std::string refused_command_error(std::string_view command);
// The call found no managed state of the type its command needs.
std::string missing_state_error(std::string_view command);

// A web view as command handlers may see it: its current URL, read on the main thread.
class WebViewRef {
 public:
  WebViewRef() = default;
  // Main thread: remembers the document the view shows now.
  WebViewRef(const std::shared_ptr<detail::ViewHandle>& handle,
             std::shared_ptr<GlibMainDispatcher> dispatcher);

  // A view without a page behind it, whose current URL is whatever `url` answers: for tests
  // and headless runs of command handlers. Channels over it deliver nothing.
  using UrlSource = std::function<std::optional<std::string>()>;
  static WebViewRef without_page(UrlSource url);

  // Main thread only. Empty when the view is gone or shows nothing.
  std::optional<std::string> current_url() const;

 private:
  friend class Channel;
  std::shared_ptr<const UrlSource> url_source_;
  std::weak_ptr<detail::ViewHandle> handle_;
  std::shared_ptr<GlibMainDispatcher> dispatcher_;
  std::uint64_t document_ = 0;
};

// Streams messages, in order, to the page script that created the channel. Usable from any
// thread; messages to a view that has gone or shows another document are dropped.
class Channel {
 public:
  Channel(WebViewRef view, std::int64_t id);
  // False when the message could not be queued for the page.
  bool send(const nlohmann::json& message) const;

 private:
  WebViewRef view_;
  std::int64_t id_;
};

class CommandReply {
 public:
  using Deliver = std::move_only_function<void(CommandResult)>;
  explicit CommandReply(Deliver deliver);
  CommandReply(CommandReply&& other) noexcept;
  CommandReply& operator=(CommandReply&&) = delete;
  ~CommandReply();

  // Later calls after the first are ignored.
  void send(CommandResult result);

 private:
  Deliver deliver_;
};

class CommandCall {
 public:
  CommandCall(std::string name, nlohmann::json args, std::string window_label, WebViewRef view,
              std::shared_ptr<const StateRegistry> state, CommandReply reply);
  CommandCall(CommandCall&&) noexcept = default;

  const std::string& name() const { return name_; }
  const nlohmann::json& args() const { return args_; }
  const std::string& window_label() const { return window_label_; }
  const WebViewRef& web_view() const { return view_; }

  template <typename T>
  std::shared_ptr<T> state() const {
    return state_ ? state_->get<T>() : nullptr;
  }

  // Argument decoding; the error is the shell's argument error naming argument and command.
  std::expected<std::string, std::string> text_arg(std::string_view argument) const;
  std::expected<bool, std::string> bool_arg(std::string_view argument) const;
  std::expected<nlohmann::json, std::string> value_arg(std::string_view argument) const;
  std::expected<Channel, std::string> channel_arg(std::string_view argument) const;

  void answer(CommandResult result) { reply_.send(std::move(result)); }

 private:
  const nlohmann::json* find(std::string_view argument) const;

  std::string name_;
  nlohmann::json args_;
  std::string window_label_;
  WebViewRef view_;
  std::shared_ptr<const StateRegistry> state_;
  CommandReply reply_;
};

}  // namespace orvane::shell
