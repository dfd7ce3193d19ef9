#include "desktop/app/run_app.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/account/account_commands.h"
#include "desktop/app/build_road.h"
#include "desktop/app/setup.h"
#include "desktop/app/shell_app_handle.h"
#include "desktop/app/status_icon.h"
#include "desktop/app/update_wiring.h"
#include "desktop/delivery/delivery_commands.h"
#include "desktop/native/decode_client/decode_client.h"
#include "desktop/shell/app_commands.h"
#include "desktop/shell/app_context.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/asset_serving.h"
#include "desktop/shell/build_settings.h"
#include "desktop/shell/data_folder.h"
#include "desktop/shell/window_policies.h"
#include "desktop/updates/update_commands.h"
#include "platform/http/backend_config.h"
#include "platform/http/client.h"
#include "platform/runtime/real_clock.h"
#include "platform/runtime/workers.h"
#include "platform/shell/single_instance.h"
#include "platform/surface/gtk/display_backend.h"
#include "platform/surface/gtk/failure_dialog.h"

namespace orvane::desktop {
namespace {

constexpr unsigned kWorkerThreads = 4;

// The context is built on its own thread with an 8 MiB stack, and waited for.
std::expected<AppContext, std::string> build_context_on_large_stack() {
  std::expected<AppContext, std::string> result = std::unexpected("The context was not built.");
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8u << 20);
  pthread_t thread;
  auto body = [](void* out) -> void* {
    pthread_setname_np(pthread_self(), "orvane-context");
    *static_cast<std::expected<AppContext, std::string>*>(out) = build_app_context();
    return nullptr;
  };
  const int started = pthread_create(&thread, &attributes, body, &result);
  pthread_attr_destroy(&attributes);
  if (started != 0) return std::unexpected("The context thread cannot be started.");
  pthread_join(thread, nullptr);
  return result;
}

// WebDriver starts the program with this flag; builds without automation ignore it.
bool started_for_automation(int argc, char** argv) {
  return std::ranges::find(argv + 1, argv + argc, std::string_view("--automation")) != argv + argc;
}

// The engine's thread hands a sample to the main thread twice a second, and the answer comes
// back within microseconds. As batch work its wake-up does not preempt the main thread that
// woke it while that thread still holds the engine's queue, which cost both extra switches.
void run_as_batch_work(runtime::Workers& thread) {
  asio::post(thread.executor(), [] {
    sched_param unused{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &unused);
  });
}

int could_not_start(const std::string& error) {
  std::fprintf(stderr, "orvane could not start. %s\n", error.c_str());
  surface::show_failure_dialog("orvane could not start.", error);
  return 1;
}

}  // namespace

int run_app(int argc, char** argv) {
  auto context = build_context_on_large_stack();
  if (!context) return could_not_start(context.error());

  // The folder comes first: the instance lock lives in it.
  auto folder = data_folder(kBundleIdentifier);
  if (!folder) return could_not_start(folder.error());
  if (auto created = create_data_folder(*folder); !created) return could_not_start(created.error());
  auto instance =
      shell::SingleInstance::claim(*folder / "instance.lock", std::string(kBundleIdentifier));
  if (!instance) return could_not_start(instance.error());
  if (!*instance) return 0;  // the running instance raises its window instead

  // Declared before the application, so the clock outlives every state and task. The worker
  // threads stop before the shell is taken down; tasks still pending are destroyed with the
  // workers after it, and reach the shell only through its closed dispatcher.
  runtime::RealClock clock;
  runtime::Workers workers(kWorkerThreads);
  runtime::Workers engine_thread(1, "orvane-engine");
  run_as_batch_work(engine_thread);

  shell::AppConfig config;
  config.assets = [&context](std::string_view path) { return serve_asset(*context, path); };
  config.capability = context->capability;
  config.website_data_directory = *folder / "webkit";
  config.developer_extras = build_settings::kDeveloperBuild;
  if (started_for_automation(argc, argv)) config.automation_window = context->windows.front().label;
  // GTK starts with the application: the card and the strip need windows they can place.
  surface::prefer_x11_on_wayland();
  auto app = shell::Application::create(std::move(config), argc, argv);
  if (!app) return could_not_start(app.error());
  shell::Application& shell = **app;

  shell.on_window_event([&shell](shell::Window& window, shell::WindowEvent& event) {
    close_to_hide(shell, window, event);
  });
  BuildRoad road = build_road(*folder);
  const std::optional<InstallPlace> install = find_install_place();
  if (!shell::register_app_commands(shell.commands(), context->package.version,
                                    std::move(road.switch_endpoints)) ||
      !delivery::register_delivery_commands(shell.commands(),
                                            std::move(road.start_test_delivery)) ||
      !account::register_account_commands(shell.commands()) ||
      !updates::register_update_commands(shell.commands(),
                                         update_settings(shell, *context, install))) {
    return could_not_start("The application's commands could not be registered.");
  }
  // The decoder would otherwise live on beside the new image as a zombie.
  shell.before_restart(decode_client::shut_down_creative_decoder);
  (*instance)->on_raise(
      [handle = ShellAppHandle(shell)]() mutable { handle.reveal_main_window(); });

  const StartInputs inputs{.data_folder = *folder,
                           .endpoints = std::move(road.endpoints),
                           .clock = &clock,
                           .executor = workers.executor(),
                           .engine_executor = engine_thread.executor(),
                           .status_icon = status_icon_png(),
                           .confirm_start = start_confirmation(install)};
  std::weak_ptr<shell::AppState> started_state;
  auto status = shell.run([&context, &inputs, &started_state](
                              shell::Application& application) -> std::expected<void, std::string> {
    auto started = setup_app(application, *context, inputs);
    if (!started) return std::unexpected(started.error());
    started_state = *started;
    return {};
  });
  workers.stop();
  engine_thread.stop();
  workers.join();
  engine_thread.join();
  // A task still waiting keeps the client, and its exchanges, past the workers: they end now,
  // while the workers' context still takes their completions. So does a creative image still
  // being prepared on the blocking pool: its answer reaches the engine's stopped context now,
  // not while that context is taken down (destroying the waiting task there, on the pool's
  // thread, as the context's own thread destroys it too).
  if (auto state = started_state.lock()) {
    state->backend_client->shutdown();
    state->blocking_pool.stop();
  }
  if (!status) return could_not_start(status.error());
  // Only now, as after Quit, no worker, engine or HTTP thread is left to cut off mid-task (a
  // token refresh whose reply is on its way).
  if (shell.restart_pending()) return could_not_start(shell.restart_now());
  return *status;
}

}  // namespace orvane::desktop
