#include "desktop/updates/tests/update_fixture.h"

#include <thread>

#include "desktop/updates/update_check.h"
#include "desktop/updates/update_install.h"
#include "platform/http/client.h"
#include "platform/runtime/spawn.h"

namespace orvane::updates::testing {

using updater::testing::TarEntry;

void UpdateTest::SetUp() {
  auto started = test_backend::StandIn::start();
  ASSERT_TRUE(started) << started.error();
  backend_ = std::move(*started);
  app_ = std::make_shared<shell::testing::HeadlessApp>();

  // The state is built on the manual clock, tasks_'s executor and folder_'s path.
  auto init =
      shell::testing::headless_state_init(app_, clock_, tasks_.get_executor(), folder_.path());
  init.backend_base = backend_->base_url();
  auto client = http::Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
  ASSERT_TRUE(client) << client.error();
  init.backend_client = std::move(*client);
  state_ = std::make_shared<shell::AppState>(std::move(init));

  const nlohmann::json config = {
      {"version", kRunning},
      {"plugins",
       {{"updater",
         {{"pubkey", key_.public_base64()},
          {"endpoints",
           {backend_->base_url() + std::string(test_backend::kUpdateManifestRoute)}}}}}}};
  settings_.config_text = config.dump();
  settings_.running_version = kRunning;
  const std::string& base = backend_->base_url();
  settings_.connect_port = static_cast<std::uint16_t>(std::stoi(base.substr(base.rfind(':') + 1)));
  settings_.ports = {
      .pause_delivery =
          [this](const std::shared_ptr<shell::AppState>&) -> std::expected<void, std::string> {
        // Each double counts its call and fails only when its matching switch is set.
        ++pauses_;
        if (pause_error_) return std::unexpected(*pause_error_);
        return {};
      },
      .hide_on_main = [this](std::shared_ptr<shell::AppState>) -> asio::awaitable<bool> {
        ++hides_;
        co_return !hide_fails_;
      },
      .emit_engine_event =
          [this](shell::AppState&, std::string_view message, nlohmann::json data) {
            // Engine events reach the headless app as an "engine" event whose payload holds the
            // data and the message.
            app_->emit_to_main("engine", {{"data", std::move(data)}, {"message", message}});
          },
      .install = [this](std::span<const std::uint8_t> package,
                        std::string_view version) -> std::expected<void, std::string> {
        if (install_fails_) return std::unexpected("refused");
        // A successful install keeps a copy of the bytes and the version, so tests can compare
        // them with what was published.
        installed_.assign(package.begin(), package.end());
        installed_version_ = version;
        return {};
      },
      .restart = [this] { ++restarts_; },
      .rolled_back = [this](std::string_view version) { return rolled_back_.contains(version); },
  };
}

std::string UpdateTest::package_address(std::string_view version) const {
  return "https://127.0.0.1" + std::string(test_backend::kReleasesRoute) + std::string(version) +
         "/orvane.app.tar.gz";
}

std::vector<std::uint8_t> UpdateTest::package_of(std::string_view version) const {
  // The script and the version file both carry the version, so packages of different versions
  // differ.
  const std::vector<TarEntry> tree = {
      {"bin/orvane", TarEntry::Kind::file, "#!/bin/sh\necho " + std::string(version) + "\n", 0755},
      {"share/version", TarEntry::Kind::file, std::string(version)}};
  return updater::testing::make_package(tree);
}

std::string UpdateTest::signature_of(std::span<const std::uint8_t> package,
                                     std::string_view version) const {
  // The signature covers the package together with the trusted comment for `version`, and is
  // base64 text as the manifest carries it.
  return updater::testing::base64_of(
      updater::testing::sign(key_, package, updater::trusted_comment_for(version)));
}

nlohmann::json UpdateTest::manifest_of(std::string_view version) const {
  return {{"version", version},
          {"notes", "What is new in " + std::string(version) + "."},
          {"pub_date", "2026-12-01T10:00:00Z"},
          {"platforms",
           {{"linux-x86_64",
             {{"url", package_address(version)},
              {"signature", signature_of(package_of(version), version)}}}}}};
}

void UpdateTest::publish(std::string_view version,
                         const std::function<void(nlohmann::json&)>& change,
                         std::string_view content_length) {
  const auto package = package_of(version);
  ASSERT_TRUE(backend_->put_release(std::string(version) + "/orvane.app.tar.gz",
                                    std::string(package.begin(), package.end()), content_length));
  nlohmann::json manifest = manifest_of(version);
  // The change applies to the manifest only, so the stored package and its signature stay genuine.
  if (change) change(manifest);
  ASSERT_TRUE(backend_->publish_update(std::move(manifest)));
}

Pending UpdateTest::start_check() {
  Pending pending;
  // The coroutine lambda captures nothing. state and out are parameters kept in the coroutine
  // frame, so the shared State outlives a dropped Pending, while settings refers to settings_.
  auto task = [](std::shared_ptr<shell::AppState> state, const UpdateSettings& settings,
                 std::shared_ptr<Pending::State> out) -> asio::awaitable<void> {
    out->answer = co_await check_for_update(std::move(state), settings);
  };
  runtime::spawn(tasks_.get_executor(), task(state_, settings_, pending.state_));
  return pending;
}

Pending UpdateTest::start_install(std::string version) {
  Pending pending;
  ProgressSink sink = [this](const nlohmann::json& message) {
    // Messages are appended under mutex_, which progress() also takes; the sink always answers
    // true.
    std::lock_guard lock(mutex_);
    progress_.push_back(message);
    return true;
  };
  auto task = [](std::shared_ptr<shell::AppState> state, const UpdateSettings& settings,
                 std::string version, ProgressSink sink,
                 std::shared_ptr<Pending::State> out) -> asio::awaitable<void> {
    out->answer =
        co_await install_update(std::move(state), settings, std::move(version), std::move(sink));
  };
  runtime::spawn(tasks_.get_executor(),
                 task(state_, settings_, std::move(version), std::move(sink), pending.state_));
  return pending;
}

Answer UpdateTest::check() {
  Pending pending = start_check();
  EXPECT_TRUE(run_until([&] { return pending.done(); })) << "the check did not end";
  // When the check did not end in time, the answer is an error text rather than a read of an empty
  // optional.
  return pending.done() ? pending.answer() : Answer(std::unexpected("not answered"));
}

Answer UpdateTest::install(std::string version) {
  Pending pending = start_install(std::move(version));
  // The restart double only counts, so an installation that restarts may never answer; a counted
  // restart ends the wait too.
  EXPECT_TRUE(run_until([&] { return pending.done() || restarts_ > 0; }))
      << "the installation neither answered nor restarted";
  return pending.done() ? pending.answer() : Answer(std::unexpected("not answered"));
}

bool UpdateTest::run_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // restart is needed before each poll or run_for because io_context stops once it runs out of
    // work. The deadline is real time, unaffected by the manual clock.
    tasks_.restart();
    tasks_.poll();
    app_->dispatcher.run_pending();
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    tasks_.restart();
    // When nothing ran in the 5 ms, a 1 ms sleep keeps the loop from spinning.
    if (tasks_.run_for(std::chrono::milliseconds(5)) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

std::vector<nlohmann::json> UpdateTest::progress() {
  std::lock_guard lock(mutex_);
  return progress_;
}

std::vector<std::pair<std::string, nlohmann::json>> UpdateTest::engine_events() {
  return app_->events();
}

}  // namespace orvane::updates::testing
