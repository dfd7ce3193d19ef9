/*
 * Builds one headless world. It installs the surface and system drivers into the native layer,
 * creates an app state enabled in the given mode, wraps the application's ports in WorldPorts and
 * runs the delivery engine as a task on the manual clock. Each machine or person step changes the
 * modelled state or posts a driver event, then settles until nothing is ready. WorldPorts logs
 * each engine poll as a PassRecord and attaches the backend actions sent after it. It answers
 * those actions from the offer queue and the heartbeat and lease flags, and it parks an enable
 * wherever next_wait_ says. The after_switch and while_written waits land a pause from another
 * thread inside the enable's locked steps; settle and the destructor join those threads.
 */
#include "desktop/delivery/tests/schedule_world.h"

#include <chrono>
#include <cstdio>
#include <latch>
#include <utility>

#include "core/preferences.h"
#include "desktop/delivery/application_ports.h"
#include "desktop/delivery/delivery_engine.h"
#include "desktop/delivery/native_signals.h"
#include "desktop/delivery/preferences_set.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/native/decode_client/creative_image.h"
#include "desktop/native/native_access.h"
#include "desktop/native/native_drivers.h"
#include "desktop/native/ov.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/delivery_controls_enable.h"
#include "platform/runtime/spawn.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/render_context.h"
#include "testing/support/fsync_hook.h"

namespace orvane::delivery::schedules {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using shell::DeliveryGeneration;

const std::vector<std::uint8_t> kIcon = {0x89, 'P', 'N', 'G', 1, 2, 3};

// The layer's signals reach the state of the world alive now.
std::weak_ptr<shell::AppState>& signalled_state() {
  // A weak pointer, so a signal that arrives after the world has dropped its state finds nothing;
  // the destructor also clears it.
  static std::weak_ptr<shell::AppState> state;
  return state;
}

void raise_signal(std::uint32_t code) {
  // When the state is gone the lock yields null and the signal is dropped.
  if (auto state = signalled_state().lock()) apply_native_signal(*state, code);
}

// The frame is always 1440x900. "top" and "bottom" each take 32 points off the visible height and
// differ only in the visible frame's origin; "gone" makes the visible frame the whole frame.
surface::Screen screen_with(World::Band band) {
  surface::Screen screen;
  screen.frame = {{0, 0}, {1440, 900}};
  switch (band) {
    case World::Band::top:
      screen.visible_frame = {{0, 32}, {1440, 868}};
      break;
    case World::Band::gone:
      screen.visible_frame = screen.frame;
      break;
    case World::Band::bottom:
      screen.visible_frame = {{0, 0}, {1440, 868}};
      break;
  }
  return screen;
}

json creative_placement(const std::string& id) {
  return {{"id", id}, {"creative", {{"headline", "Fresh coffee"}, {"background", "#3B2A24"}}}};
}

}  // namespace

WorldPorts::WorldPorts(World& world, std::shared_ptr<DeliveryPorts> application)
    : world_(world), application_(std::move(application)) {}

asio::awaitable<std::optional<NativeSample>> WorldPorts::poll_native_state() {
  auto sample = co_await application_->poll_native_state();
  // A failed poll records status 0. The pass starts with no actions; call_backend_action appends
  // them.
  world_.passes_.push_back({.status = sample ? sample->status : 0, .sent = {}});
  co_return sample;
}

asio::awaitable<std::expected<void, std::string>> WorldPorts::enable_delivery(
    std::uint64_t expected_generation) {
  // One enable parks at a time; the others run through.
  const Wait wait =
      world_.parked_ == Wait::none ? std::exchange(world_.next_wait_, Wait::none) : Wait::none;
  bool registered = true;
  // The release's answer is carried into register_device, so releasing a before_register park as
  // refused makes the registration fail later.
  if (wait == Wait::before_register) registered = co_await world_.park(wait);
  // shell::enable_delivery calls this to register. The JSON it passes is ignored, and the wait
  // chosen above decides what happens.
  shell::RegisterDevice call = [this, wait, registered](json) {
    return register_device(wait, registered);
  };
  co_return co_await shell::enable_delivery(world_.state_, expected_generation, std::move(call));
}

asio::awaitable<std::expected<json, std::string>> WorldPorts::register_device(Wait wait,
                                                                              bool registered) {
  // in_flight parks here, inside the real enable, and the release's answer replaces the one
  // captured earlier.
  if (wait == Wait::in_flight) registered = co_await world_.park(wait);
  // Both landing waits are armed before the registration answers, so their pause meets the
  // enable's later switch and record steps.
  if (wait == Wait::after_switch) world_.land_pause_after_switch();
  if (wait == Wait::while_written) world_.land_pause_while_written();
  if (!registered) co_return std::unexpected(std::string("Service unavailable."));
  co_return json::object();
}

asio::awaitable<ActionReply> WorldPorts::call_backend_action(std::string action, json payload) {
  static_cast<void>(payload);
  // Actions are attributed to the latest pass; any action sent before the first poll is not
  // recorded.
  if (!world_.passes_.empty()) world_.passes_.back().sent.push_back(action);
  co_return scripted(action);
}

// A "reserve" with an empty queue gets retry_after 1. An offer that completes arms the next
// heartbeat, and that heartbeat alone answers "completed" with a 120 s lease. "display_lease" is
// authorized only while leases are granted, and any other action gets an empty object.
ActionReply WorldPorts::scripted(const std::string& action) {
  if (action == "reserve") {
    if (world_.offers_.empty()) return json{{"retry_after", 1}};
    const World::Offer offer = world_.offers_.front();
    world_.offers_.pop_front();
    json offered = {{"placement", creative_placement(offer.id)}};
    if (offer.completes) world_.complete_next_heartbeat_ = true;
    return offered;
  }
  if (action == "begin") return json{{"state", "displaying"}};
  if (action == "heartbeat") {
    // The exchange clears the flag, so each arming completes exactly one heartbeat.
    if (!std::exchange(world_.complete_next_heartbeat_, false)) return json{{"state", "displaying"}};
    ++world_.completed_displays_;
    return json{{"state", "completed"}, {"display_lease_seconds", 120}};
  }
  if (action == "display_lease") {
    if (!world_.leases_granted_) return json{{"authorized", false}};
    return json{{"authorized", true}, {"lease_seconds", 120}};
  }
  return json::object();
}

asio::awaitable<PreparedOrRefused> WorldPorts::prepare_creative(std::string mode, bool sound,
                                                                json placement) {
  bridge::PreparedCreative creative;
  // A 1x1 image is used; only the placement's "id" comes from the reply, and an absent id becomes
  // an empty string.
  creative.image = bridge::CreativeImage(
      new ov_creative_image{.width = 1, .height = 1, .pixels = {0, 0, 0, 255}});
  creative.placement = *bridge::NativeText::from(placement.value("id", ""));
  creative.headline = *bridge::NativeText::from(std::string("Fresh coffee"));
  creative.background = *bridge::NativeText::from(std::string("#3B2A24"));
  creative.card = mode == "card";
  creative.sound = sound;
  co_return creative;
}

// The raw driver pointers are kept before install_native_drivers takes ownership, so the world can
// still drive them.
World::World(std::string mode) {
  auto surface_driver = std::make_unique<surface::HeadlessDriver>();
  auto system_driver = std::make_unique<system::HeadlessDriver>();
  surface_ = surface_driver.get();
  system_ = system_driver.get();
  surface_->set_main_screen(screen_with(Band::top));
  native::install_native_drivers({std::move(surface_driver), std::move(system_driver),
                                  std::make_shared<secrets::MemoryStore>()});
  ov_init(kIcon.data(), kIcon.size());
  ov_set_signal(&raise_signal);
  controls_menu_ = surface_->status_item("orvane")->menu();

  shell::AppStateInit init =
      shell::testing::headless_state_init(app_, clock_, tasks_.get_executor(), folder_.path());
  init.saved.preferences.enabled = true;
  init.saved.preferences.mode = std::move(mode);
  state_ = std::make_shared<shell::AppState>(std::move(init));
  // The generation moves from 0 to its enabled value before the engine starts, matching the saved
  // enabled preference.
  state_->delivery_generation.conditional_enable(0);
  // The signal slot is filled before controls are enabled, so any signal raised from then on
  // reaches this state.
  signalled_state() = state_;
  ov_set_controls_enabled(true);
  ports_ = std::make_shared<WorldPorts>(*this, application_ports(state_));
  // The engine runs on the same io_context that settle polls; engine_ended_ turns true only once
  // delivery_engine returns.
  runtime::spawn(tasks_.get_executor(),
                 [](std::shared_ptr<shell::AppState> state, std::shared_ptr<DeliveryPorts> ports,
                    bool& ended) -> asio::awaitable<void> {
                   co_await delivery_engine(std::move(state), std::move(ports), {});
                   ended = true;
                 }(state_, ports_, engine_ended_));
  settle();
}

// Any parked enable is released as refused first, so Quit and the final settle are not left
// waiting on it.
World::~World() {
  release_enable(false);
  if (const surface::MenuItem* quit = controls_menu_->find("Quit")) quit->choose();
  settle();
  join_landing();
  // The dispatcher's queued closures keep the state alive, so they are dropped before the signal
  // slot is cleared.
  app_->dispatcher.drop_pending();  // a queued closure holds the state
  signalled_state().reset();
}

void World::lock() {
  locked_ = true;
  // Locking makes the session unusable, and unlock restores it only when no screensaver is active.
  // Sleep and wake leave the session's usability alone.
  system_->set_session_usable(false);
  system_->post(system::Event::screen_locked);
  settle();
}

void World::unlock() {
  locked_ = false;
  system_->set_session_usable(!screensaver_);
  system_->post(system::Event::screen_unlocked);
  settle();
}

void World::sleep() {
  asleep_ = true;
  system_->post(system::Event::will_sleep);
  settle();
}

void World::wake() {
  asleep_ = false;
  system_->post(system::Event::did_wake);
  settle();
}

void World::screensaver(bool active) {
  screensaver_ = active;
  // Usable only when neither locked nor under the screensaver.
  system_->set_session_usable(!locked_ && !active);
  system_->post(active ? system::Event::screens_did_sleep : system::Event::screens_did_wake);
  settle();
}

void World::panel_band(Band band) {
  surface_->set_main_screen(screen_with(band));
  settle();
}

void World::tray_host(bool present) {
  system_->set_menu_bar_shown(present);
  settle();
}

bool World::choose(const std::string& title, Wait wait) {
  const surface::MenuItem* item = controls_menu_->find(title);
  if (!item || !item->enabled()) return false;
  // next_wait_ is set only for the choice and its settle, so only an enable started by this choice
  // can take it.
  next_wait_ = wait;
  item->choose();
  settle();
  next_wait_ = Wait::none;
  return true;
}

void World::page_preferences(bool enabled, Wait wait) {
  // The saved preferences with only "enabled" changed, sent through their JSON text as the
  // preferences page would send them.
  core::Preferences next = state_->saved.with([](shell::Saved& saved) { return saved.preferences; });
  next.enabled = enabled;
  next_wait_ = wait;
  auto command = [](std::shared_ptr<shell::AppState> state, std::shared_ptr<DeliveryPorts> ports,
                    json preferences) -> asio::awaitable<void> {
    static_cast<void>(co_await preferences_set(std::move(state), std::move(ports),
                                               std::move(preferences)));
  };
  // spawn_person settles, so the command runs as far as it can before the wait is cleared.
  spawn_person(command(state_, ports_, json::parse(core::preferences_to_json(next).dump())));
  next_wait_ = Wait::none;
}

// What a sign-in does to delivery: paused, the placement hidden, and the saved enabled choice
// restored through an enable once the session is in.
void World::sign_in(Wait wait) {
  next_wait_ = wait;
  auto flow = [](std::shared_ptr<shell::AppState> state,
                 std::shared_ptr<DeliveryPorts> ports) -> asio::awaitable<void> {
    // Under the account lock, the enabled choice is read before the pause changes anything. An
    // enable follows only if delivery was enabled and nothing moved the generation while the panel
    // was being hidden.
    auto account = co_await state->account_lock.lock();
    const bool before =
        state->saved.with([](shell::Saved& saved) { return saved.preferences.enabled; });
    static_cast<void>(shell::pause_delivery(state));
    const std::uint64_t generation = state->delivery_generation.read();
    static_cast<void>(co_await bridge::hide_panel_on_main_thread(state));
    if (!before || state->delivery_generation.read() != generation) co_return;
    if (co_await ports->enable_delivery(generation)) {
      shell::emit_engine_event(*state, "Ads enabled.", nullptr);
    }
  };
  spawn_person(flow(state_, ports_));
  next_wait_ = Wait::none;
}

// What a sign-out does to delivery: paused at once and again under the account lock, the
// placement hidden.
void World::sign_out() {
  auto flow = [](std::shared_ptr<shell::AppState> state) -> asio::awaitable<void> {
    // One pause runs at once, and another runs after any holder of the account lock has finished,
    // so a resume that held the lock is paused again.
    static_cast<void>(shell::pause_delivery(state));
    auto account = co_await state->account_lock.lock();
    static_cast<void>(shell::pause_delivery(state));
    static_cast<void>(co_await bridge::hide_panel_on_main_thread(state));
  };
  spawn_person(flow(state_));
}

void World::release_enable(bool registered) {
  // The exchange empties unpark_, so a second release only settles.
  if (auto unpark = std::exchange(unpark_, std::nullopt)) std::move(*unpark).send(registered);
  settle();
}

void World::spawn_person(asio::awaitable<void> task) {
  ++person_tasks_;
  // Ends decrements the counter when the coroutine frame is destroyed. busy() therefore drops once
  // the task finishes, whether it returns or throws.
  auto counted = [](asio::awaitable<void> task, int& count) -> asio::awaitable<void> {
    struct Ends {
      int& count;
      ~Ends() { --count; }
    } ends{count};
    co_await std::move(task);
  };
  runtime::spawn(tasks_.get_executor(), counted(std::move(task), person_tasks_));
  settle();
}

asio::awaitable<bool> World::park(Wait wait) {
  auto [sender, receiver] = runtime::one_shot<bool>();
  unpark_ = std::move(sender);
  parked_ = wait;
  ++parked_enables_;
  // If the sender is dropped without sending, the empty result reads as refused.
  auto registered = co_await receiver.receive();
  parked_ = Wait::none;
  co_return registered.value_or(false);
}

// Holds the saved record's lock from before the registration's answer, so that the enable
// stops right after its switch turned on; a pause lands there from another thread, and the
// lock goes once the pause has moved the generation (its own save waits for the lock).
void World::land_pause_after_switch() {
  // The latch returns control to the enable only after this thread holds the saved lock. The
  // thread waits for the generation to turn enabled, starts a pausing thread, and keeps the lock
  // until that pause has moved the generation. The pause's own save then waits for the lock.
  auto held = std::make_shared<std::latch>(1);
  landing_.emplace_back([state = state_, held, this] {
    std::thread pauser;
    {
      auto saved = state->saved.lock();
      held->count_down();
      while (!DeliveryGeneration::is_enabled(state->delivery_generation.read())) {
        // join_landing sets this when the enable never reached its switch; returning releases the
        // lock.
        if (abandon_landing_.load()) return;
        std::this_thread::yield();
      }
      const std::uint64_t enabled = state->delivery_generation.read();
      pauser = std::thread([state] { static_cast<void>(shell::pause_delivery(state)); });
      while (state->delivery_generation.read() == enabled) std::this_thread::yield();
    }
    pauser.join();
  });
  held->wait();
}

// A pause from another thread while the enable writes its record (the write holds the lock).
void World::land_pause_while_written() {
  // The hook runs just before the next fsync, while the enabled record is being written under its
  // lock. It does nothing unless the generation is already enabled.
  testing_support::before_next_fsync([state = state_, this] {
    const std::uint64_t enabled = state->delivery_generation.read();
    if (!DeliveryGeneration::is_enabled(enabled)) return;
    landing_.emplace_back([state] { static_cast<void>(shell::pause_delivery(state)); });
    while (state->delivery_generation.read() == enabled) std::this_thread::yield();
  });
}

void World::join_landing() {
  // The hook is cleared first so that no new landing thread starts while the existing ones are
  // joined.
  testing_support::before_next_fsync(nullptr);
  abandon_landing_.store(true);
  for (std::thread& thread : landing_) thread.join();
  landing_.clear();
  abandon_landing_.store(false);
}

void World::run_for(runtime::Duration span, const std::function<void()>& each_pass) {
  // Each step adds 500 ms, so a span that is not a multiple rounds up: 1,200 ms runs three passes
  // and moves the clock 1,500 ms.
  for (runtime::Duration run{0}; run < span; run += kPass) {
    media_seconds_ += std::chrono::duration<double>(kPass).count();
    surface_->set_media_time(media_seconds_);
    clock_.advance(kPass);
    settle();
    if (each_pass) each_pass();
  }
}

void World::settle() {
  // Stops only after two rounds in a row run nothing. restart is needed because poll leaves the
  // context stopped once it runs out of work. Landing threads are joined each round, since their
  // pauses post more work.
  for (int quiet = 0; quiet < 2;) {
    tasks_.restart();
    std::size_t ran = tasks_.poll();
    join_landing();
    ran += app_->dispatcher.run_pending();
    ran += static_cast<std::size_t>(surface::run_posted_events());
    quiet = ran == 0 ? quiet + 1 : 0;
  }
}

bool World::card_shown() const {
  const native::OVPanel* panel = native::native_layer().panel();
  return panel && panel->visible();
}

bool World::strip_shown() const { return native::native_layer().strip_host() != nullptr; }

std::optional<surface::Rect> World::strip_frame() const {
  if (!strip_shown()) return std::nullopt;
  const surface::StatusItem* item = surface_->status_item("orvane");
  if (!item || !item->button()) return std::nullopt;
  return item->button()->window().frame();
}

std::string World::pause_title() const { return controls_menu_->item(1).title(); }

bool World::saved_enabled() {
  return state_->saved.with([](shell::Saved& saved) { return saved.preferences.enabled; });
}

std::string World::next_placement_id() {
  char id[40];
  // The counter is zero-padded to twelve digits, so the first id ends in 000000000001.
  std::snprintf(id, sizeof id, "6ba7b810-9dad-11d1-80b4-%012d", ++placements_);
  return id;
}

}  // namespace orvane::delivery::schedules
