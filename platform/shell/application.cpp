/*
 * Runs the desktop shell on GTK and WebKitGTK. Application owns one web context, a main-thread
 * dispatcher and the windows keyed by label. Each window gets its own content manager with an
 * injected bridge script carrying the command key. Page messages reach handle_message through
 * WindowSignals::message, where they are parsed into a CommandCall and sent to the registered
 * commands or to the built-in listen and unlisten. Replies and events go back into the page on the
 * main thread, through the dispatcher when produced elsewhere. Windows are forgotten in a posted
 * task after GTK destroys them.
 */
#include "platform/shell/application.h"

#include <unistd.h>

#include <algorithm>

#include "platform/shell/asset_scheme.h"
#include "platform/shell/bridge_script.h"
#include "platform/shell/command_key.h"
#include "platform/shell/json_text.h"
#include "platform/shell/page_message.h"
#include "platform/shell/view_handle.h"
#include "platform/shell/web_context.h"

namespace orvane::shell {
namespace {

// Allows at most one Application per process; create claims it, and a failed display or the
// destructor releases it.
std::atomic<bool> g_application_exists{false};

// Wraps a WebKit reply in a CommandReply that may be completed from any thread. The JS context and
// the reply are referenced here and released only after the value is returned, so they outlive the
// signal handler.
CommandReply page_reply(std::shared_ptr<GlibMainDispatcher> dispatcher, JSCValue* message,
                        WebKitScriptMessageReply* reply) {
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  webkit_script_message_reply_ref(reply);
  return CommandReply(
      [dispatcher = std::move(dispatcher), context, reply](CommandResult result) mutable {
        // Always a value, never a rejection: {"ok": value} or {"error": text}.
        nlohmann::json envelope = result ? nlohmann::json{{"ok", std::move(*result)}}
                                         : nlohmann::json{{"error", std::move(result.error())}};
        // The JSON text is built on the completing thread; only the JS value and the reply are
        // touched in finish.
        auto finish = [context, reply, text = detail::json_text(envelope)] {
          JSCValue* value = jsc_value_new_from_json(context, text.c_str());
          webkit_script_message_reply_return_value(reply, value);
          g_object_unref(value);
          webkit_script_message_reply_unref(reply);
          g_object_unref(context);
        };
        // WebKit objects are touched on the main thread only. If the shell is already shutting
        // down the answer cannot be posted; the page goes with it.
        if (dispatcher->is_main_thread()) {
          finish();
        } else {
          dispatcher->post(std::move(finish));
        }
      });
}

// What a listener's callback receives.
std::string event_message(const std::string& event, std::int64_t listener,
                          const nlohmann::json& payload) {
  // The page finds its callback by the listener id; event and payload are passed through as given.
  return detail::json_text({{"event", event}, {"id", listener}, {"payload", payload}});
}

}  // namespace

// GObject signal trampolines; user data is the Window.
struct WindowSignals {
  static gboolean message(WebKitUserContentManager*, JSCValue* message,
                          WebKitScriptMessageReply* reply, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->owner_->handle_message(*window, message, reply);
    // TRUE tells WebKit that the message is handled and that the reply will be given, here later
    // through the CommandReply.
    return TRUE;
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer data) {
    auto* window = static_cast<Window*>(data);
    const std::function<bool(std::string_view)>* policy = nullptr;
    // Only navigation and new-window decisions go through a policy; any other kind returns FALSE
    // and gets WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      policy = &window->policies_.navigation;
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      policy = &window->policies_.new_window;
    } else {
      return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // An empty policy allows everything. A refusal ignores the decision, and TRUE keeps WebKit
    // from applying its default.
    if (*policy && !(*policy)(uri ? uri : "")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  // Scripted window opening: asks the policy, and opens nothing either way.
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* window = static_cast<Window*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (window->policies_.new_window) window->policies_.new_window(uri ? uri : "");
    return nullptr;
  }

  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Only a committed load counts as a new document. The document counter goes up, and the
    // previous page's listeners are dropped, so events never reach callbacks of a page that is
    // gone.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* window = static_cast<Window*>(data);
    window->handle_->document += 1;
    window->handle_->event_listeners.clear();
  }

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    WindowEvent event(WindowEvent::Kind::kCloseRequested);
    if (window->owner_->window_events_) window->owner_->window_events_(*window, event);
    // The handler may prevent the close on the event; TRUE then stops GTK from destroying the
    // window.
    return event.close_prevented() ? TRUE : FALSE;
  }

  static void destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    // The pointers are cleared first, so the handler below and holders of the shared view handle
    // see no widget and no view.
    window->window_ = nullptr;
    window->handle_->view = nullptr;
    WindowEvent event(WindowEvent::Kind::kDestroyed);
    Application* app = window->owner_;
    if (app->window_events_) app->window_events_(*window, event);
    // Erasing the Window here would destroy it while its own signal handler runs, so the posted
    // task removes it after the handler returns.
    app->dispatcher_->post([app, window] { app->forget_window(window); });
  }

  static void download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* app = static_cast<Application*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    // The download is matched to its window by view. Only the first matching window that has a
    // download policy is asked, and a download from any other view goes ahead untouched.
    for (const auto& [label, window] : app->windows_) {
      if (window->web_view() != view || !window->policies_.download) continue;
      if (!window->policies_.download(DownloadEvent::kRequested)) {
        webkit_download_cancel(download);
      } else {
        // Only a download allowed at the start is followed to its end.
        g_signal_connect(download, "finished", G_CALLBACK(download_finished), window.get());
      }
      return;
    }
  }

  static void download_finished(WebKitDownload*, gpointer data) {
    static_cast<Window*>(data)->policies_.download(DownloadEvent::kFinished);
  }
};

std::expected<std::unique_ptr<Application>, std::string> Application::create(AppConfig config,
                                                                             int argc,
                                                                             char** argv) {
  // exchange makes the check and the claim one step, so two threads cannot both pass.
  if (g_application_exists.exchange(true)) {
    return std::unexpected("Another application object exists in this process.");
  }
  // The automation window label is kept only when accept_automation agrees. Once it is cleared,
  // every automation check below sees it as off.
  if (!detail::accept_automation(!config.automation_window.empty())) {
    config.automation_window.clear();
  }
  // argv is copied before gtk_init_check, which can remove GTK's own options from it; restart_now
  // passes this copy to execv.
  std::vector<std::string> args(argv, argv + argc);
  if (!gtk_init_check(&argc, &argv)) {
    g_application_exists = false;
    return std::unexpected("The display cannot be opened.");
  }
  return std::unique_ptr<Application>(new Application(std::move(config), std::move(args)));
}

Application::Application(AppConfig config, std::vector<std::string> argv)
    : config_(std::move(config)),
      argv_(std::move(argv)),
      origin_(config_.scheme + "://localhost"),
      command_key_(make_command_key()),
      dispatcher_(GlibMainDispatcher::create()) {
  // An empty data directory gives an ephemeral session. Otherwise data lives under the directory
  // and the cache under its cache subfolder.
  WebKitWebsiteDataManager* data = nullptr;
  if (config_.website_data_directory.empty()) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    std::string base = config_.website_data_directory.string();
    std::string cache = (config_.website_data_directory / "cache").string();
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
  }
  // The lambda looks up the automation window each time it is asked, so it yields whichever view
  // carries that label then, or null.
  context_ = detail::new_web_context(data, !config_.automation_window.empty(), [this] {
    Window* driven = window(config_.automation_window);
    return driven ? driven->web_view() : nullptr;
  });
  g_object_unref(data);

  // Secure makes the pages a secure context (crypto.subtle, randomUUID); CORS-enabled lets
  // module scripts load from the scheme.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, config_.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config_.scheme.c_str());
  // Every request on the scheme is answered from config_.assets. this is passed as user data, so
  // the context must not serve requests after the Application is gone.
  webkit_web_context_register_uri_scheme(
      context_, config_.scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        detail::answer_asset_request(request, static_cast<Application*>(self)->config_.assets);
      },
      this, nullptr);
  g_signal_connect(context_, "download-started", G_CALLBACK(WindowSignals::download_started), this);
}

Application::~Application() {
  // Windows are cleared before the web context they were built on is released.
  finish_loop();
  if (context_) g_object_unref(context_);
  g_application_exists = false;
}

std::expected<Window*, std::string> Application::open_window(const WindowConfig& config,
                                                             WindowPolicies policies) {
  // Labels are unique: a second window with a taken label is refused before anything is built.
  if (windows_.contains(config.label)) {
    return std::unexpected("A window labelled \"" + config.label + "\" exists already.");
  }
  auto handle = std::make_shared<detail::ViewHandle>();
  std::unique_ptr<Window> window(new Window(config.label, handle, dispatcher_));
  window->owner_ = this;
  window->policies_ = std::move(policies);

  // One content manager per view: the reply signal does not name the view, its manager does.
  window->content_ = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          window->content_, detail::kMessageHandlerName, nullptr)) {
    return std::unexpected("The command bridge cannot be registered.");
  }
  g_signal_connect(window->content_, "script-message-with-reply-received::orvane",
                   G_CALLBACK(WindowSignals::message), window.get());
  std::string own_pages = origin_ + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  std::string script = detail::bridge_script(command_key_);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(window->content_, user_script);
  webkit_user_script_unref(user_script);

  // Decided before the view exists: the property is construct-only. The label is kept only
  // when automation was accepted.
  const gboolean driven =
      !config_.automation_window.empty() && config.label == config_.automation_window;
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                            "user-content-manager", window->content_,
                                            "is-controlled-by-automation", driven, nullptr));
  // The shared handle now names the view; the destroy handler sets it back to null.
  handle->view = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, config_.developer_extras);
  // Scripts cannot open windows without a user action; such attempts that do happen still reach
  // create and the new-window policy.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  GdkRGBA background;
  // A colour that gdk_rgba_parse cannot read leaves WebKit's default background.
  if (!config.background_color.empty() &&
      gdk_rgba_parse(&background, config.background_color.c_str())) {
    webkit_web_view_set_background_color(view, &background);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(WindowSignals::decide_policy), window.get());
  g_signal_connect(view, "create", G_CALLBACK(WindowSignals::create), window.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(WindowSignals::load_changed), window.get());

  // The dark preference is set on GTK's global settings, so it applies to every window of the
  // process, not only this one.
  if (config.dark_theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  window->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk = GTK_WINDOW(window->window_);
  gtk_window_set_title(gtk, config.title.c_str());
  gtk_window_set_default_size(gtk, config.width, config.height);
  // Hints are set only when some minimum is given; a zero in one dimension leaves that dimension
  // unconstrained.
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(gtk, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (config.center) gtk_window_set_position(gtk, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(gtk), GTK_WIDGET(view));
  g_signal_connect(window->window_, "delete-event", G_CALLBACK(WindowSignals::delete_event),
                   window.get());
  g_signal_connect(window->window_, "destroy", G_CALLBACK(WindowSignals::destroy), window.get());

  webkit_web_view_load_uri(view, (origin_ + "/" + config.start_page).c_str());
  gtk_widget_show_all(window->window_);
  Window* opened = window.get();
  // The Window is stored only after every step has succeeded. The returned pointer stays valid
  // until the window is forgotten or the windows are cleared.
  windows_.emplace(config.label, std::move(window));
  return opened;
}

Window* Application::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// The window is looked up by pointer, because the destroy handler has no label at hand; a window
// already removed is ignored.
void Application::forget_window(Window* window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [window](const auto& entry) { return entry.second.get() == window; });
  if (it != windows_.end()) windows_.erase(it);
}

void Application::handle_message(Window& window, JSCValue* message,
                                 WebKitScriptMessageReply* reply) {
  // The reply is wrapped first, so every path below, the refusals included, answers the page.
  CommandReply answer = page_reply(dispatcher_, message, reply);
  std::string text;
  // A message that is not a JS object, or whose JSON cannot be produced, leaves the text empty for
  // read_page_message to judge.
  if (jsc_value_is_object(message)) {
    char* json = jsc_value_to_json(message, 0);
    if (json) text = json;
    g_free(json);
  }
  auto request = read_page_message(text, command_key_);
  if (!request) {
    answer.send(std::unexpected(std::move(request.error())));
    return;
  }
  CommandCall call(std::move(request->command), std::move(request->args), window.label(),
                   window.view_ref(), state_, std::move(answer));
  // Names with the plugin: prefix never reach the registered commands; they go to the built-ins,
  // which are checked against the capability.
  if (call.name().starts_with("plugin:")) {
    handle_builtin(window, std::move(call));
  } else if (!commands_.dispatch(call)) {
    call.answer(std::unexpected(unknown_command_error(call.name())));
  }
}

// All three checks must pass: the window's label is listed, the command is listed, and the
// window's current URL is accepted by the origin predicate. No URL or no predicate refuses.
bool Application::granted(const Window& window, std::string_view command) const {
  const Capability& capability = config_.capability;
  if (std::ranges::find(capability.windows, window.label()) == capability.windows.end()) {
    return false;
  }
  if (std::ranges::find(capability.commands, command) == capability.commands.end()) {
    return false;
  }
  std::optional<std::string> url = window.view_ref().current_url();
  return url && capability.origin && capability.origin(*url);
}

void Application::handle_builtin(Window& window, CommandCall call) {
  const std::string& name = call.name();
  // Any other plugin: name is refused the same way as an ungranted one, so the page cannot tell
  // the two cases apart.
  const bool known = name == kListenCommand || name == kUnlistenCommand;
  if (!known || !granted(window, name)) {
    call.answer(std::unexpected(refused_command_error(name)));
    return;
  }
  if (name == kListenCommand) {
    auto event = call.text_arg("event");
    if (!event) return call.answer(std::unexpected(event.error()));
    auto handler = call.value_arg("handler");
    if (!handler || !handler->is_number_integer()) {
      return call.answer(std::unexpected(argument_error(name, "handler", "an integer")));
    }
    // Listener ids come from one counter shared by all windows, so an id names one listener across
    // the whole application.
    const std::int64_t id = next_listener_id_++;
    const std::int64_t callback = handler->get<std::int64_t>();
    window.handle_->event_listeners[id] = {*event, callback};
    // The page gets its id first; a lasting event stored for this window and event name is then
    // replayed at once, with the stored payload, to this new listener only.
    call.answer(id);
    auto lasting = lasting_events_.find(std::pair(window.label(), *event));
    WebKitWebView* view = window.web_view();
    if (lasting != lasting_events_.end() && view) {
      detail::call_page(view, callback, event_message(*event, id, lasting->second));
    }
    return;
  }
  auto id = call.value_arg("eventId");
  if (!id || !id->is_number_integer()) {
    return call.answer(std::unexpected(argument_error(name, "eventId", "an integer")));
  }
  // An unknown id is erased without complaint, and the call still answers null.
  window.handle_->event_listeners.erase(id->get<std::int64_t>());
  call.answer(nullptr);
}

// emit and emit_to only queue the delivery; they return false when the dispatcher refuses the
// task.
bool Application::emit(std::string event, nlohmann::json payload) {
  return deliver(std::nullopt, std::move(event), std::move(payload));
}

bool Application::emit_to(std::string label, std::string event, nlohmann::json payload) {
  return deliver(std::move(label), std::move(event), std::move(payload));
}

void Application::emit_lasting_to(std::string label, std::string event, nlohmann::json payload) {
  // Unlike emit, this delivers at once on the calling thread and touches the windows directly. It
  // also keeps the payload, so listeners added later for this window and event receive it; a newer
  // payload replaces the older.
  deliver_now(label, event, payload);
  lasting_events_.insert_or_assign(std::pair(std::move(label), std::move(event)),
                                   std::move(payload));
}

bool Application::deliver(std::optional<std::string> label, std::string event,
                          nlohmann::json payload) {
  // The task owns its label, event and payload, so nothing the caller holds needs to stay alive.
  return dispatcher_->try_post(
      [this, label = std::move(label), event = std::move(event), payload = std::move(payload)] {
        deliver_now(label, event, payload);
      });
}

void Application::deliver_now(const std::optional<std::string>& label, const std::string& event,
                              const nlohmann::json& payload) {
  for (const auto& [window_label, window] : windows_) {
    // No label means every window; a label selects one window. A window whose view is gone is
    // skipped.
    if (label && *label != window_label) continue;
    WebKitWebView* view = window->web_view();
    if (!view) continue;
    // Each listener of the window registered for this event gets its own message carrying its own
    // id.
    for (const auto& [id, listener] : window->handle_->event_listeners) {
      if (listener.event != event) continue;
      detail::call_page(view, listener.callback, event_message(event, id, payload));
    }
  }
}

// exit and restart only record what to do, then quit the GTK loop from a task posted to the main
// thread; run then returns.
void Application::exit(int status) {
  exit_status_ = status;
  dispatcher_->post([] { gtk_main_quit(); });
}

void Application::restart() {
  restart_requested_ = true;
  dispatcher_->post([] { gtk_main_quit(); });
}

void Application::restart_into(std::string program) {
  {
    // The program path is guarded by restart_mutex_ because restart_now reads it under the same
    // lock.
    std::scoped_lock lock(restart_mutex_);
    restart_program_ = std::move(program);
  }
  restart();
}

std::expected<int, std::string> Application::run(SetupHook setup) {
  if (setup) {
    // setup runs as a task on the loop. A failed setup stores its error and quits, and run then
    // returns that error instead of a status.
    dispatcher_->post([this, setup = std::move(setup)] {
      if (auto done = setup(*this); !done) {
        setup_error_ = done.error();
        gtk_main_quit();
      }
    });
  }
  gtk_main();
  // After gtk_main returns, the windows are cleared and the dispatcher closed before the result is
  // read.
  finish_loop();
  if (setup_error_) return std::unexpected(*setup_error_);
  return exit_status_.load();
}

// Replaces the process image with restart_program_ and the arguments kept at create. The text is
// returned only when execv fails, since a successful execv never returns.
std::string Application::restart_now() {
  std::vector<char*> args;
  for (std::string& arg : argv_) args.push_back(arg.data());
  args.push_back(nullptr);
  if (context_) g_object_unref(context_);  // lets the web processes end and write their data first
  context_ = nullptr;
  if (before_restart_) before_restart_();
  std::string program;
  {
    std::scoped_lock lock(restart_mutex_);
    program = restart_program_;
  }
  execv(program.c_str(), args.data());
  return "The application cannot be restarted.";
}

void Application::finish_loop() {
  // Called at the end of run and again from the destructor; by the second call windows_ is already
  // empty.
  windows_.clear();
  dispatcher_->close();
}

}  // namespace orvane::shell
