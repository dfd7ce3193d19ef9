// One world for a generated schedule: the native layer over the headless system and surface
// drivers, the delivery engine on the manual clock over the application's own ports to that
// layer, a scripted backend that answers at once, and the real delivery controls. The test's
// thread is the main thread, runs the tasks and moves the clock; the only other threads are
// the ones that land a pause inside an enable's locked steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/one_shot.h"
#include "platform/surface/headless_driver.h"
#include "platform/surface/menu.h"
#include "platform/system/headless_driver.h"
#include "testing/support/temp_dir.h"

namespace orvane::delivery::schedules {

// Where an enable stops, or lets a pause in, on its way.
enum class Wait {
  none,
  before_register,   // parked before the real enable begins
  in_flight,         // parked with its registration sent and unanswered
  after_switch,      // a pause lands once the switch turned on, before the record says so
  while_written,     // a pause lands while the enabled record is written
};

// What one pass of the engine sampled and what it sent.
struct PassRecord {
  std::uint32_t status = 0;
  std::vector<std::string> sent;  // backend actions, in order
};

class World;

// The application's ports to the native layer and the controls, with the backend scripted,
// creative preparation immediate, and each enable going where the schedule parks it.
class WorldPorts final : public DeliveryPorts {
 public:
  WorldPorts(World& world, std::shared_ptr<DeliveryPorts> application);

  asio::awaitable<std::optional<NativeSample>> poll_native_state() override;
  asio::awaitable<bool> hide() override { co_return co_await application_->hide(); }
  asio::awaitable<bool> arm() override { co_return co_await application_->arm(); }
  asio::awaitable<bool> activate_app() override { co_return co_await application_->activate_app(); }
  std::expected<void, std::string> pause_delivery() override {
    return application_->pause_delivery();
  }
  asio::awaitable<std::expected<void, std::string>> enable_delivery(
      std::uint64_t expected_generation) override;
  void emit_engine_event(std::string_view message, const nlohmann::json& data) override {
    application_->emit_engine_event(message, data);
  }
  asio::awaitable<ActionReply> call_backend_action(std::string action,
                                                   nlohmann::json payload) override;
  asio::awaitable<PreparedOrRefused> prepare_creative(std::string mode, bool sound,
                                                      nlohmann::json placement) override;
  asio::awaitable<bool> show_prepared_placement(bridge::PreparedCreative creative,
                                                std::uint64_t generation) override {
    co_return co_await application_->show_prepared_placement(std::move(creative), generation);
  }

 private:
  asio::awaitable<std::expected<nlohmann::json, std::string>> register_device(Wait wait,
                                                                            bool registered);
  ActionReply scripted(const std::string& action);

  World& world_;
  const std::shared_ptr<DeliveryPorts> application_;
};

class World {
 public:
  // The engine's pass interval: every step of the clock.
  static constexpr runtime::Duration kPass = std::chrono::milliseconds(500);

  // Signed in, delivery enabled and saved in `mode`, the engine running its first pass.
  explicit World(std::string mode);
  ~World();  // "Quit" from the menu, then every task unwound
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- the system and the desktop, as the drivers report them ---
  void lock();
  void unlock();
  void sleep();
  void wake();
  void screensaver(bool active);
  enum class Band { top, gone, bottom };
  void panel_band(Band band);
  void tray_host(bool present);

  // --- the person; enabling goes where `wait` parks it ---
  // The controls item with this title, as shown; false when no such item is shown.
  bool choose(const std::string& title, Wait wait);
  void page_preferences(bool enabled, Wait wait);
  void sign_in(Wait wait);
  void sign_out();
  // Lets a parked enable go on, its registration answered `registered` or refused.
  void release_enable(bool registered);

  // --- the backend ---
  // The next "reserve" gets a placement; one that `completes` has its display completed by its
  // first heartbeat, and then held.
  void offer_placement(bool completes) { offers_.push_back({next_placement_id(), completes}); }
  void complete_display() { complete_next_heartbeat_ = true; }
  void grant_leases(bool granted) { leases_granted_ = granted; }

  // Moves the clock pass by pass, the media clock with it, running everything ready after each
  // step; `each_pass` runs after every step.
  void run_for(runtime::Duration span, const std::function<void()>& each_pass = {});
  // Runs the tasks, the main thread and the layer's posted work until nothing is ready.
  void settle();

  // --- what the properties read ---
  const std::vector<PassRecord>& passes() const { return passes_; }
  bool card_shown() const;
  bool strip_shown() const;
  // The strip's window, when a strip is shown.
  std::optional<surface::Rect> strip_frame() const;
  std::optional<surface::Screen> screen() const { return surface_->main_screen(); }
  std::string pause_title() const;
  bool saved_enabled();
  // An enable parked, or a task of the person still under way.
  bool busy() const { return parked_ != Wait::none || person_tasks_ > 0; }
  bool blocked() const { return locked_ || asleep_ || screensaver_; }
  // How far the schedule got: displays the backend completed, enables parked.
  int completed_displays() const { return completed_displays_; }
  int parked_enables() const { return parked_enables_; }

 private:
  friend class WorldPorts;

  std::string next_placement_id();
  void spawn_person(asio::awaitable<void> task);
  // Waits until the test lets the parked enable go on: whether its registration goes through.
  asio::awaitable<bool> park(Wait wait);
  void land_pause_after_switch();
  void land_pause_while_written();
  void join_landing();

  asio::io_context tasks_;
  runtime::ManualClock clock_{tasks_};
  testing_support::TempDir folder_;
  std::shared_ptr<shell::testing::HeadlessApp> app_ =
      std::make_shared<shell::testing::HeadlessApp>();
  surface::HeadlessDriver* surface_ = nullptr;
  system::HeadlessDriver* system_ = nullptr;
  std::shared_ptr<surface::Menu> controls_menu_;
  std::shared_ptr<shell::AppState> state_;
  std::shared_ptr<WorldPorts> ports_;
  double media_seconds_ = 0;
  bool engine_ended_ = false;

  // The model of the machine the drivers report.
  bool locked_ = false;
  bool asleep_ = false;
  bool screensaver_ = false;

  std::vector<PassRecord> passes_;
  struct Offer {
    std::string id;
    bool completes = false;
  };
  std::deque<Offer> offers_;
  int placements_ = 0;
  bool complete_next_heartbeat_ = false;
  int completed_displays_ = 0;
  int parked_enables_ = 0;
  bool leases_granted_ = true;

  // Where the next enable stops, and the one stopped now.
  Wait next_wait_ = Wait::none;
  Wait parked_ = Wait::none;
  // Sent whether the registration goes through.
  std::optional<runtime::OneShotSender<bool>> unpark_;
  int person_tasks_ = 0;
  std::vector<std::thread> landing_;
  std::atomic<bool> abandon_landing_{false};  // the enable never reached its switch
};

}  // namespace orvane::delivery::schedules
