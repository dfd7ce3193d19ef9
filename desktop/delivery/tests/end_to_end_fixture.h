// Whole displays against the stand-in backend: the engine on the manual clock over the
// application's own ports, the real decode client with the pinned ArtDecoder next to the test
// (libexec/ArtDecoder), and a headless native layer whose main thread is the test's thread.
// The stand-in answers in real time, so between two steps of the clock the test runs its tasks
// and the main thread until every backend call and preparation has ended.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/account/epoch_seconds.h"
#include "desktop/delivery/application_ports.h"
#include "desktop/delivery/delivery_engine.h"
#include "desktop/native/ad_host_view.h"
#include "desktop/native/ad_view.h"
#include "desktop/native/native_access.h"
#include "desktop/native/native_drivers.h"
#include "desktop/native/ov.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/http/client.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/spawn.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/headless_driver.h"
#include "platform/surface/render_context.h"
#include "platform/system/headless_driver.h"
#include "testing/backend/stand_in.h"
#include "testing/support/temp_dir.h"

namespace orvane::delivery::e2e {

using namespace std::chrono_literals;
using nlohmann::json;

inline constexpr runtime::Duration kPass = 500ms;

// The application's ports, counting the calls that end in real time (backend calls and
// creative preparation), so that the test knows when nothing is under way.
class ObservedPorts final : public DeliveryPorts {
 public:
  explicit ObservedPorts(std::shared_ptr<DeliveryPorts> real) : real_(std::move(real)) {}

  int under_way() const { return under_way_; }
  // How many calls of the action the engine made.
  int calls(const std::string& action) const {
    auto found = calls_.find(action);
    return found == calls_.end() ? 0 : found->second;
  }

  asio::awaitable<std::optional<NativeSample>> poll_native_state() override {
    co_return co_await real_->poll_native_state();
  }
  asio::awaitable<bool> hide() override { co_return co_await real_->hide(); }
  asio::awaitable<bool> arm() override { co_return co_await real_->arm(); }
  asio::awaitable<bool> activate_app() override { co_return co_await real_->activate_app(); }
  std::expected<void, std::string> pause_delivery() override { return real_->pause_delivery(); }
  asio::awaitable<std::expected<void, std::string>> enable_delivery(
      std::uint64_t expected_generation) override {
    co_return co_await real_->enable_delivery(expected_generation);
  }
  void emit_engine_event(std::string_view message, const json& data) override {
    real_->emit_engine_event(message, data);
  }
  asio::awaitable<ActionReply> call_backend_action(std::string action, json payload) override {
    Counted counted{under_way_};
    ++calls_[action];
    co_return co_await real_->call_backend_action(std::move(action), std::move(payload));
  }
  asio::awaitable<PreparedOrRefused> prepare_creative(std::string mode, bool sound,
                                                      json placement) override {
    Counted counted{under_way_};
    co_return co_await real_->prepare_creative(std::move(mode), sound, std::move(placement));
  }
  asio::awaitable<bool> show_prepared_placement(bridge::PreparedCreative creative,
                                                std::uint64_t generation) override {
    co_return co_await real_->show_prepared_placement(std::move(creative), generation);
  }

 private:
  // Counts while alive, also when the call is abandoned.
  struct Counted {
    explicit Counted(int& count) : count_(count) { ++count_; }
    ~Counted() { --count_; }
    int& count_;
  };

  const std::shared_ptr<DeliveryPorts> real_;
  int under_way_ = 0;
  std::map<std::string, int> calls_;
};

class EndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_backend({}); }
  static void start_backend(test_backend::StartOptions options) {
    auto started = test_backend::StandIn::start(options);
    ASSERT_TRUE(started) << started.error();
    backend_ = std::move(*started);
  }
  static void TearDownTestSuite() { backend_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(backend_);
    ASSERT_TRUE(backend_->reset());
    auto surface_driver = std::make_unique<surface::HeadlessDriver>();
    auto system_driver = std::make_unique<system::HeadlessDriver>();
    surface_ = surface_driver.get();
    system_ = system_driver.get();
    native::install_native_drivers({std::move(surface_driver), std::move(system_driver),
                                    std::make_shared<secrets::MemoryStore>()});
    ov_init(kIcon.data(), kIcon.size());
    ov_set_controls_enabled(true);

    auto tokens = backend_->create_session();
    ASSERT_TRUE(tokens) << tokens.error();
    auto client = http::Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
    ASSERT_TRUE(client) << client.error();
    auto init =
        shell::testing::headless_state_init(app_, clock_, tasks_.get_executor(), folder_.path());
    init.backend_base = backend_->base_url();
    init.publishable_key = backend_->publishable_key();
    init.backend_client = std::move(*client);
    init.restored_session =
        account::Session{tokens->access_token, tokens->refresh_token,
                         account::now_epoch_seconds(clock_) + 3600, backend_->base_url()};
    init.saved.preferences.enabled = true;
    init.saved.preferences.mode = "card";
    init.saved.preferences.display_interval_minutes = 1;
    state_ = std::make_shared<shell::AppState>(std::move(init));
    ASSERT_TRUE(state_->delivery_generation.conditional_enable(0));
    ports_ = std::make_shared<ObservedPorts>(application_ports(state_));
  }

  void TearDown() override {
    if (!state_) return;
    if (started_) quit();
    app_->dispatcher.drop_pending();
  }

  // "Quit" from the status menu ends the engine, which asks the application to exit.
  void quit() {
    ASSERT_TRUE(surface_->choose("orvane", "Quit"));
    run_for(kPass);
    EXPECT_EQ(app_->exit_status(), 0);
    started_ = false;
  }

  void start_engine() {
    runtime::spawn(tasks_.get_executor(), delivery_engine(state_, ports_));
    started_ = true;
    settle();
  }

  // Runs the tasks and the main thread (real time, bounded) until nothing is ready and no
  // backend call or preparation is under way, but those the stand-in was told to leave
  // unanswered: they end only when the clock reaches their time-out.
  void settle() {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    for (int quiet = 0, idle = 0; quiet < 3;) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the engine did not settle";
      tasks_.restart();
      std::size_t ran = tasks_.poll();
      ran += app_->dispatcher.run_pending();
      // The work the native layer posts after an event (animation stop callbacks), as the
      // desktop's main loop runs it; left waiting, it piles up with every display.
      ran += surface::run_posted_events();
      idle = ran == 0 ? idle + 1 : 0;
      const bool waiting = ports_->under_way() > 0 && !(idle > 20 && all_under_way_hung());
      quiet = ran == 0 && !waiting ? quiet + 1 : 0;
      if (ran == 0 && waiting) std::this_thread::sleep_for(1ms);
    }
  }
  bool all_under_way_hung() {
    auto entries = backend_->log();
    if (!entries) return false;
    int hung = 0;
    for (const auto& entry : *entries) hung += entry.value("outcome", "") == "hung";
    return hung == ports_->under_way();
  }

  // Moves the engine's clock, and the native layer's media clock with it, pass by pass.
  void run_for(runtime::Duration span) {
    for (runtime::Duration run{0}; run < span; run += kPass) {
      media_seconds_ += std::chrono::duration<double>(kPass).count();
      surface_->set_media_time(media_seconds_);
      clock_.advance(kPass);
      settle();
    }
  }
  // Runs to `ms` milliseconds of engine time.
  void run_to(std::int64_t ms) {
    run_for(std::chrono::milliseconds(ms) - (clock_.now() - runtime::Instant{}));
  }

  std::vector<json> payloads(std::string_view action) {
    auto found = backend_->action_payloads(action);
    EXPECT_TRUE(found) << found.error();
    return found ? *found : std::vector<json>{};
  }
  std::vector<std::string> engine_messages() {
    std::vector<std::string> messages;
    for (const auto& [event, payload] : app_->events()) {
      if (event == "engine") messages.push_back(payload.value("message", ""));
    }
    return messages;
  }
  bool logged(std::string_view line) {
    for (const auto& entry : state_->log.lines()) {
      if (entry.find(line) != std::string::npos) return true;
    }
    return false;
  }
  static bool card_shown() { return native::native_layer().panel() != nullptr; }
  std::string device_id() {
    return state_->saved.with([](shell::Saved& s) { return s.device_id; });
  }
  static bool strip_shown() { return native::native_layer().strip_host() != nullptr; }
  // What the card on screen shows, or null.
  static const native::OVAdView::Creative* card_creative() {
    const native::OVPanel* panel = native::native_layer().panel();
    auto* host = panel ? dynamic_cast<native::OVAdHostView*>(panel->content_view().get()) : nullptr;
    auto* view = host ? dynamic_cast<native::OVAdView*>(host->creative().get()) : nullptr;
    return view ? &view->creative() : nullptr;
  }

  static inline const std::vector<std::uint8_t> kIcon = {0x89, 'P', 'N', 'G', 1, 2, 3};
  static inline std::unique_ptr<test_backend::StandIn> backend_;

  asio::io_context tasks_;
  runtime::ManualClock clock_{tasks_};
  testing_support::TempDir folder_;
  std::shared_ptr<shell::testing::HeadlessApp> app_ =
      std::make_shared<shell::testing::HeadlessApp>();
  surface::HeadlessDriver* surface_ = nullptr;
  system::HeadlessDriver* system_ = nullptr;
  std::shared_ptr<shell::AppState> state_;
  std::shared_ptr<ObservedPorts> ports_;
  double media_seconds_ = 0;
  bool started_ = false;
};

}  // namespace orvane::delivery::e2e
