#pragma once
// One native window with its web view. Windows are opened by the Application and touched on
// the main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shell/command.h"

namespace orvane::shell {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string start_page = "index.html";  // a path on the application's own origin
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool dark_theme = false;
  std::string background_color;  // "#rrggbb"; empty keeps the default
};

enum class DownloadEvent { kRequested, kFinished };

// Decisions the shell asks for; a missing one allows. Page-created windows are never opened by
// the shell: new_window only decides whether the request reaches WebKit's default handling.
struct WindowPolicies {
  std::function<bool(std::string_view url)> navigation;
  std::function<bool(std::string_view url)> new_window;
  std::function<bool(DownloadEvent)> download;
};

class WindowEvent {
 public:
  enum class Kind { kCloseRequested, kDestroyed };
  explicit WindowEvent(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  // Keeps the window open; meaningful for a close request only.
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }

 private:
  Kind kind_;
  bool close_prevented_ = false;
};

struct WindowSignals;

class Window {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }
  void show();
  void hide();
  bool visible() const;
  // Empty once the native window is gone.
  GtkWindow* gtk_window() const;
  WebKitWebView* web_view() const;
  WebViewRef view_ref() const;

 private:
  friend class Application;
  friend struct WindowSignals;
  Window(std::string label, std::shared_ptr<detail::ViewHandle> handle,
         std::shared_ptr<GlibMainDispatcher> dispatcher);

  std::string label_;
  class Application* owner_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::shared_ptr<detail::ViewHandle> handle_;
  std::shared_ptr<GlibMainDispatcher> dispatcher_;
  WindowPolicies policies_;
};

}  // namespace orvane::shell
