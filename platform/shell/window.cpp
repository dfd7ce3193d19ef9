/*
 * Holds one GTK window, its WebKit user content manager and the shared ViewHandle that command
 * calls and channels read. The destructor first disconnects every signal handler connected with
 * this Window as data, then clears the handle's view, so weak holders find it gone. Only then is
 * the widget destroyed, so no handler reaches the dying object.
 */
#include "platform/shell/window.h"

#include <utility>

#include "platform/shell/view_handle.h"

namespace orvane::shell {

Window::Window(std::string label, std::shared_ptr<detail::ViewHandle> handle,
               std::shared_ptr<GlibMainDispatcher> dispatcher)
    : label_(std::move(label)), handle_(std::move(handle)), dispatcher_(std::move(dispatcher)) {}

Window::~Window() {
  if (window_) {
    // Closing from here is not a window event: the shell itself is letting the window go.
    g_signal_handlers_disconnect_by_data(window_, this);
    // The view may already be null if it was destroyed earlier.
    if (handle_->view) g_signal_handlers_disconnect_by_data(handle_->view, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    handle_->view = nullptr;
    gtk_widget_destroy(std::exchange(window_, nullptr));
  }
  // The content manager's reference is released even when the native window was already gone.
  if (content_) g_object_unref(content_);
}

void Window::show() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

void Window::hide() {
  if (window_) gtk_widget_hide(window_);
}

bool Window::visible() const { return window_ && gtk_widget_get_visible(window_); }

GtkWindow* Window::gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

WebKitWebView* Window::web_view() const { return handle_->view; }

WebViewRef Window::view_ref() const { return WebViewRef(handle_, dispatcher_); }

}  // namespace orvane::shell
