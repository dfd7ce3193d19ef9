// The orvane program: builds the application context, starts the web-view shell and opens
// window "main" showing the embedded workspace.

#include <pthread.h>

#include <cstdio>
#include <functional>

#include "desktop/shell/app_context.h"
#include "desktop/shell/asset_serving.h"
#include "desktop/shell/build_settings.h"
#include "desktop/shell/data_folder.h"
#include "desktop/shell/window_policies.h"

namespace {

using orvane::desktop::AppContext;

// The context is built on its own thread with an 8 MiB stack, and waited for.
std::expected<AppContext, std::string> build_context_on_large_stack() {
  // The thread body always overwrites this placeholder; it only gives the variable a value before
  // the thread runs.
  std::expected<AppContext, std::string> result = std::unexpected("not built");
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8u << 20);
  pthread_t thread;
  auto body = [](void* out) -> void* {
    *static_cast<std::expected<AppContext, std::string>*>(out) =
        orvane::desktop::build_app_context();
    return nullptr;
  };
  // The thread writes straight into `result`; the pointer stays valid because the join below waits
  // before `result` is read or returned.
  int started = pthread_create(&thread, &attributes, body, &result);
  // The attributes are only needed by the create call; the running thread keeps its stack size.
  pthread_attr_destroy(&attributes);
  if (started != 0) return std::unexpected("The context thread cannot be started.");
  pthread_join(thread, nullptr);
  return result;
}

// Prints with an explicit length because a string_view need not end in a null; 1 becomes the
// process exit status.
int fail(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  auto context = build_context_on_large_stack();
  // Each start-up failure prints one sentence beginning "orvane could not start." and exits with
  // 1.
  if (!context) return fail("orvane could not start. " + context.error());
  auto folder = orvane::desktop::data_folder("com.orvane.desktop");
  if (!folder) return fail("orvane could not start. " + folder.error());

  orvane::shell::AppConfig config;
  // The asset callback holds `context` by reference; it stays valid because `context` lives until
  // main returns, after run has ended.
  config.assets = [&context](std::string_view path) {
    return orvane::desktop::serve_asset(*context, path);
  };
  config.capability = context->capability;
  config.website_data_directory = *folder / "webkit";
  config.developer_extras = orvane::desktop::build_settings::kDeveloperBuild;
  auto app = orvane::shell::Application::create(std::move(config), argc, argv);
  if (!app) return fail("orvane could not start. " + app.error());

  orvane::shell::Application& shell = **app;
  // Every window event goes through close_to_hide.
  shell.on_window_event([&shell](orvane::shell::Window& window, orvane::shell::WindowEvent& event) {
    orvane::desktop::close_to_hide(shell, window, event);
  });
  // The start callback opens the context's first window with the main policies; its error becomes
  // a start failure, otherwise run's status is the exit status.
  auto status = shell.run(
      [&context](orvane::shell::Application& application) -> std::expected<void, std::string> {
        auto window = application.open_window(context->windows.front(),
                                              orvane::desktop::main_window_policies());
        if (!window) return std::unexpected(window.error());
        return {};
      });
  if (!status) return fail("orvane could not start. " + status.error());
  return *status;
}
