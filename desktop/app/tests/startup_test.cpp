// Set-up from the data folder onwards, in process, over a headless native layer: what a first
// start creates, what a later start keeps, an unusable record kept aside, the gate from the
// reported version and a failed first write; then the last steps with the state built: the
// controls, the gate's notice, the native callback, the registry and the tasks.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "desktop/account/delivery_hooks.h"
#include "desktop/account/epoch_seconds.h"
#include "desktop/account/session_store.h"
#include "desktop/account/session_text.h"
#include "desktop/app/setup.h"
#include "desktop/delivery/native_signals.h"
#include "desktop/native/codes.h"
#include "desktop/native/log_sink.h"
#include "desktop/native/native_drivers.h"
#include "desktop/native/ov.h"
#include "desktop/shell/data_folder.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/uuid.h"
#include "platform/secrets/memory_store.h"
#include "platform/secrets/tests/private_keyring.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"
#include "testing/backend/stand_in.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

namespace orvane::desktop {
namespace {

using namespace std::chrono_literals;

using testing_support::mode_of;
using testing_support::read_file;

// Every test gets a fresh temporary home, a data folder below it, a manual clock run on the
// io_context `tasks`, and a headless application. The constructor installs the native layer before
// any test body runs. It also pins the wall time, which is why every expected log line in this
// file carries the same timestamp.
class StartUp : public ::testing::Test {
 protected:
  // One in-memory keychain lives as long as the fixture. Each re-install of the native layer hands
  // over this same store, so bytes a test puts in survive start_case.
  std::shared_ptr<secrets::MemoryStore> keychain = std::make_shared<secrets::MemoryStore>();
  StartUp() {
    install_native_layer();
    // From here on, every line written to the log during the test is stamped with this instant,
    // because the manual clock never moves unless a test advances it.
    clock.set_wall_time(std::chrono::sys_days{2026y / 3 / 4} + 5h + 6min + 7s);
  }

  // A fresh native layer over new headless drivers, with the same Keychain (or this one; none:
  // the desktop's Secret Service).
  void install_native_layer() { install_native_layer(keychain); }
  // The raw driver pointers are taken before ownership moves into install_native_drivers. Tests
  // use them afterwards to steer the headless surface and system, for example to choose a menu
  // item or set the reported version.
  void install_native_layer(std::shared_ptr<secrets::Store> store) {
    auto surface_driver = std::make_unique<surface::HeadlessDriver>();
    auto system_driver = std::make_unique<system::HeadlessDriver>();
    surface = surface_driver.get();
    system = system_driver.get();
    native::install_native_drivers(
        {std::move(surface_driver), std::move(system_driver), std::move(store)});
  }

  // A backend nobody answers at.
  static http::BackendConfig no_backend() { return {"https://127.0.0.1:1", "key", ""}; }

  // The data folder is created first, and its error is returned unchanged if that fails. Set-up is
  // then given one io_context executor for both its general and its engine tasks. Nothing it
  // schedules runs until a test polls or runs `tasks`.
  std::expected<std::shared_ptr<shell::AppState>, std::string> start(
      http::BackendConfig backend = no_backend()) {
    if (auto created = create_data_folder(folder); !created)
      return std::unexpected(created.error());
    return build_started_state(app, {.data_folder = folder,
                                     .endpoints = {.backend = std::move(backend)},
                                     .clock = &clock,
                                     .executor = tasks.get_executor(),
                                     .engine_executor = tasks.get_executor(),
                                     .status_icon = {}});
  }

  // The folder mirrors a per-user data path below the temporary home. This lets the first test
  // check the mode of each level that create_data_folder had to make.
  testing_support::TempDir home;
  std::filesystem::path folder = home.path() / ".local" / "share" / "com.orvane.desktop";
  asio::io_context tasks;
  // The clock is built from `tasks`, which is declared above it; members are initialised in
  // declaration order, so that order is required.
  runtime::ManualClock clock{tasks};
  surface::HeadlessDriver* surface = nullptr;
  system::HeadlessDriver* system = nullptr;
  std::shared_ptr<shell::testing::HeadlessApp> app =
      std::make_shared<shell::testing::HeadlessApp>();
};

TEST_F(StartUp, AFirstStartCreatesThePrivateFolderTheRecordAndTheLog) {
  auto state = start();
  ASSERT_TRUE(state) << state.error();
  // Every level create_data_folder created is checked, not just the last one. The intermediate
  // `.local` and `share` must also end up owner-only.
  for (auto path : {home.path() / ".local", home.path() / ".local" / "share", folder}) {
    EXPECT_EQ(mode_of(path), 0700u) << path;
  }
  const auto record_path = folder / "production-preferences.json";
  EXPECT_EQ(mode_of(record_path), 0600u);
  auto record = shell::read_saved_record(read_file(record_path));
  ASSERT_TRUE(record);
  EXPECT_TRUE(runtime::Uuid::parse(record->device_id));
  // Comparing with the re-parsed hyphenated form requires the stored id to be in canonical
  // spelling, not merely parseable.
  EXPECT_EQ(record->device_id, runtime::Uuid::parse(record->device_id)->hyphenated());
  EXPECT_EQ(record->account_id, std::nullopt);
  EXPECT_EQ(record->preferences, core::default_preferences());
  EXPECT_EQ(record->last_ad_shown_at_ms, 0u);

  EXPECT_EQ(mode_of(folder / "delivery.log"), 0600u);
  // The file on disk is checked as well as the in-memory lines. A first start writes exactly two
  // lines, and the second is there because the keychain holds no session.
  EXPECT_EQ(read_file(folder / "delivery.log"),
            "2026-03-04T05:06:07+00:00  app started; ads are paused\n"
            "2026-03-04T05:06:07+00:00  no saved Keychain session; sign in once to save this "
            "development app\n");
  EXPECT_EQ((*state)->log.lines().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder / "production-preferences.unusable.json"));
  EXPECT_EQ((*state)->macos_gate.status, shell::GateStatus::supported);
  EXPECT_EQ((*state)->delivery_generation.read(), 0u);
  // Nothing may still hold the session cache once set-up returns; if try_lock did not succeed,
  // value() would fail the test.
  EXPECT_EQ((*state)->session_cache.try_lock().value()->session, std::nullopt);
  EXPECT_FALSE((*state)->keychain_read_failed);
}

TEST_F(StartUp, ALaterStartKeepsTheIdentityAndTheLogButNotTheEnabledChoice) {
  // value() stops the test at once if the folder cannot be created, before any record is written.
  create_data_folder(folder).value();
  shell::Saved saved{"kept-id", "account-1", core::default_preferences(), 1767225600000};
  saved.preferences.enabled = true;
  ASSERT_TRUE(shell::write_saved_record(folder / "production-preferences.json", saved));
  // An existing line in the log shows that a later start appends to the log rather than replacing
  // it.
  std::ofstream(folder / "delivery.log") << "earlier line\n";

  auto state = start();
  ASSERT_TRUE(state) << state.error();
  // Only the enabled flag is expected to change. The device id, account, preferences otherwise,
  // and last-shown time are written back as they were saved.
  saved.preferences.enabled = false;  // no Keychain session restores delivery
  EXPECT_EQ(shell::read_saved_record_file(folder / "production-preferences.json"), saved);
  EXPECT_EQ((*state)->saved.lock()->account_id, "account-1");
  EXPECT_EQ((*state)->log.lines(),
            (std::vector<std::string>{
                "earlier line", "2026-03-04T05:06:07+00:00  app started; ads are paused",
                "2026-03-04T05:06:07+00:00  no saved Keychain session; sign in once to save "
                "this development app"}));
  // The saved record carried a non-zero last-shown time here, unlike on a first start, and the
  // state reports it as present.
  EXPECT_TRUE((*state)->last_shown.lock()->present);
}

TEST_F(StartUp, AnUnusableRecordIsKeptAsideAndReplacedWithAFreshOne) {
  const auto record_path = folder / "production-preferences.json";
  const auto kept_path = folder / "production-preferences.unusable.json";
  const std::string kept_line =
      "saved record unusable; kept as production-preferences.unusable.json and started afresh";
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: a folder in the record's place, which cannot be read
  };
  const Case cases[] = {
      {"an unknown key in the preferences",
       R"({"device_id":"kept-id","account_id":"account-1","preferences":{"colour":"red"}})"},
      {"a wrong type", R"({"device_id":"kept-id","account_id":7,"preferences":{}})"},
      {"a file that cannot be read", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so a kept copy or log left by the previous case
    // cannot satisfy its checks.
    std::filesystem::remove_all(folder);
    create_data_folder(folder).value();
    if (c.text) {
      std::ofstream(record_path) << *c.text;
    } else {
      // A non-empty directory where the record belongs cannot be read as a record. It has to be
      // moved aside whole, as the directory check below expects.
      std::filesystem::create_directories(record_path / "inside");
    }

    auto state = start();
    ASSERT_TRUE(state) << state.error();
    auto record = shell::read_saved_record_file(record_path);
    ASSERT_TRUE(record) << "a fresh record in its place";
    EXPECT_NE(record->device_id, "kept-id");
    EXPECT_EQ(record->account_id, std::nullopt);
    EXPECT_EQ(mode_of(kept_path), 0600u);
    if (c.text) {
      EXPECT_EQ(read_file(kept_path), *c.text);
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(kept_path));
    }
    const auto lines = (*state)->log.lines();
    // The two start lines plus the kept-aside line, which must come last.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "2026-03-04T05:06:07+00:00  " + kept_line);
  }

  // One copy is kept: the next unusable record takes the place of the last.
  std::filesystem::remove_all(kept_path);
  std::ofstream(kept_path) << "an older one";
  // At this point the record file holds the fresh record from the previous start and is
  // overwritten with text that cannot parse.
  std::ofstream(record_path) << "not json";
  ASSERT_TRUE(start());
  EXPECT_EQ(read_file(kept_path), "not json");

  // Where it cannot be kept, the log says that it was replaced all the same.
  std::filesystem::remove_all(kept_path);
  // A non-empty folder at the kept path blocks moving the record there. Set-up must still succeed
  // and write a fresh record.
  std::filesystem::create_directories(kept_path / "in the way");
  std::ofstream(record_path) << "not json";
  auto state = start();
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)->log.lines().back(),
            "2026-03-04T05:06:07+00:00  saved record unusable and could not be kept aside; "
            "started afresh");
  EXPECT_TRUE(shell::read_saved_record_file(record_path));
}

TEST_F(StartUp, TheGateComesFromTheReportedVersion) {
  // One patch release below the minimum: the status becomes below_minimum, and the gate carries
  // the required version.
  system->set_os_version(system::OsVersion{15, 7, 8});
  auto state = start();
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)->macos_gate.status, shell::GateStatus::below_minimum);
  EXPECT_EQ((*state)->macos_gate.required, (shell::OsVersion{15, 7, 9}));
}

// The native layer's own lines (a failed Keychain deletion, say) go to the diagnostic log, made
// safe there like every other message.
TEST_F(StartUp, TheNativeLayersLinesGoToTheDiagnosticLog) {
  auto state = start();
  ASSERT_TRUE(state) << state.error();
  // Removals now fail, so ov_keychain_delete returns false and the native layer writes its own
  // failure line after the two start lines.
  keychain->fail_removals(secrets::Status::locked);
  EXPECT_FALSE(ov_keychain_delete());
  // The raw message is 12 characters before the x's plus 600 x's. The expected line keeps 488 x's,
  // 500 raw characters in all, and shows the newline as an escaped backslash-n.
  native::log_line("line\nforged " + std::string(600, 'x'));
  const std::vector<std::string> lines = (*state)->log.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "2026-03-04T05:06:07+00:00  orvane Keychain delete failed (OSStatus -25308)");
  EXPECT_EQ(lines[3], "2026-03-04T05:06:07+00:00  line\\nforged " + std::string(488, 'x'));
}

TEST_F(StartUp, AFailedFirstWriteOfTheRecordFailsSetUp) {
  // A directory at the record's temporary name stands in the way of the first write. Set-up
  // returns that as an error instead of starting without a record.
  std::filesystem::create_directories(folder / "production-preferences.tmp");
  auto state = start();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "The operation could not be completed.");
}

// Set-up's last steps on the state that its first ones built, with the native layer started
// as set-up starts it. The tasks run on the test's thread, the main-thread queue is the
// headless application's. The native callback's slot is filled once per process (ctest runs
// each case in a process of its own); a case that does not own it wakes its engine directly.
class StartedApp : public StartUp {
 protected:
  // ov_init follows the base constructor's install of the native layer and is given the small icon
  // byte table below; start_case repeats the same order.
  StartedApp() { ov_init(kIcon.data(), kIcon.size()); }

  // Each case of a table starts afresh: folder, native layer, application.
  void start_case() {
    std::filesystem::remove_all(folder);
    install_native_layer();
    ov_init(kIcon.data(), kIcon.size());
    app = std::make_shared<shell::testing::HeadlessApp>();
  }
  // Ends the case's engine as TearDown does.
  void end_case() {
    // state is reset after TearDown so the fixture's own TearDown at the end of the test finds no
    // state and does not choose Quit a second time.
    TearDown();
    state.reset();
  }

  void TearDown() override {
    if (state) {
      // "Quit" from the status menu ends the engine, which asks the application to exit.
      EXPECT_TRUE(surface->choose("orvane", "Quit"));
      // When another state owns the process-wide slot, the menu's Quit wakes that state's engine,
      // so the quit signal is applied to this state directly.
      if (shell::state_from_slot() != state) {
        delivery::apply_native_signal(*state,
                                      static_cast<std::uint32_t>(native::NativeSignal::quit));
      }
      // The wait uses real time, up to ten seconds. Main-thread work still queued afterwards is
      // dropped so it cannot run during a later case.
      EXPECT_TRUE(run_until([&] { return app->exit_status() == 0; })) << "the engine did not quit";
      app->dispatcher.drop_pending();
    }
    // Hooks installed by set-up are replaced with empty ones, so none stay installed for the next
    // test.
    account::install_delivery_hooks({});
  }

  // Builds the state and runs set-up's last steps; the tasks they start have not run yet.
  void start_app(http::BackendConfig backend = no_backend()) {
    auto built = start(std::move(backend));
    ASSERT_TRUE(built) << built.error();
    state = *built;
    // The state is registered and the tasks are scheduled on `tasks`. They run only when run_until
    // polls, which lets tests look at the state before any task has run.
    start_with_state(state, registry, tasks.get_executor());
  }

  // Runs the tasks and the main-thread queue (real time, bounded) until `ready` holds.
  bool run_until(const std::function<bool()>& ready, std::chrono::milliseconds limit = 10s) {
    // Each pass runs ready handlers, then the main-thread queue, then checks `ready`. Only then
    // does it check the deadline, so a condition met on the last pass still counts. restart() is
    // needed before each poll or run because an io_context that ran out of work stays stopped. The
    // 1 ms sleep keeps an idle loop from spinning.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      tasks.restart();
      tasks.poll();
      app->dispatcher.run_pending();
      if (ready()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      tasks.restart();
      if (tasks.run_for(5ms) == 0) std::this_thread::sleep_for(1ms);
    }
  }

  bool logged(std::string_view message) {
    const auto lines = state->log.lines();
    return std::ranges::any_of(lines, [&](const std::string& line) {
      // The two spaces after the timestamp are included, so a message matches at any time stamp
      // but must be the line's whole text after it.
      return line.ends_with("  " + std::string(message));
    });
  }
  std::vector<std::string> engine_messages() {
    std::vector<std::string> messages;
    for (const auto& [event, payload] : app->events()) {
      // Engine events without a "message" field count as an empty message, in the order the
      // application received them.
      if (event == "engine") messages.push_back(payload.value("message", ""));
    }
    return messages;
  }
  bool engine_said(std::string_view message) {
    const auto messages = engine_messages();
    return std::ranges::find(messages, message) != messages.end();
  }
  // The status menu's pause item: "Pause ads" while delivery shows as enabled, else "Resume ads".
  std::string pause_item_title() {
    surface::StatusItem* item = surface->status_item("orvane");
    // The pause item is the menu's item at index 1. An empty title while the status item or its
    // menu is missing lets run_until keep waiting.
    return item && item->menu() ? item->menu()->item(1).title() : "";
  }
  std::string session_text(std::string_view backend_base, std::string_view access_token = "a",
                           std::string_view refresh_token = "r") {
    // The session expires one hour after the manual clock's current time and names the given
    // backend. value() stops the test if it cannot be written.
    return account::write_session_text({std::string(access_token), std::string(refresh_token),
                                        account::now_epoch_seconds(clock) + 3600,
                                        std::string(backend_base)})
        .value();
  }
  void save(bool enabled, std::optional<std::string> account) {
    create_data_folder(folder).value();
    // The device id is fixed and the last-shown time is zero, so only the enabled flag and account
    // vary between callers.
    shell::Saved saved{"kept-id", std::move(account), core::default_preferences(), 0};
    saved.preferences.enabled = enabled;
    ASSERT_TRUE(shell::write_saved_record(folder / "production-preferences.json", saved));
  }

  static inline const std::vector<std::uint8_t> kIcon = {0x89, 'P', 'N', 'G', 1, 2, 3};
  shell::StateRegistry registry;
  std::shared_ptr<shell::AppState> state;
};

// First among the cases that start the app, so that it owns the slot also when the whole
// binary runs in one process.
TEST_F(StartedApp, TheStateIsRegisteredBeforeAnyTaskRunsAndTheStatusMenuReachesIt) {
  start_app();
  EXPECT_EQ(registry.get<shell::AppState>(), state);
  EXPECT_EQ(shell::state_from_slot(), state);
  // Set-up must not run any task itself; the engine's start line appears only once the test runs
  // the tasks.
  EXPECT_FALSE(logged("delivery engine started; independent 500 ms native samples"))
      << "the tasks start last, and run only once set-up has returned";

  ASSERT_TRUE(run_until([&] { return engine_said("ads are paused"); }));
  EXPECT_TRUE(logged("delivery engine started; independent 500 ms native samples"));
  // This state owns the slot, so no signal is applied directly here. The exit can only come
  // through the native callback.
  ASSERT_TRUE(surface->choose("orvane", "Quit"));
  EXPECT_TRUE(run_until([&] { return app->exit_status() == 0; }))
      << "the native callback woke this state's engine";
}

TEST_F(StartedApp, TheControlsShowTheRestoringDecisionAndOnlyARestoringStartRecovers) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool restoring;
  };
  const Case cases[] = {
      {"nothing saved", [] {}, false},
      {"enabled, with no session in the Keychain", [&] { save(true, "account-1"); }, false},
      {"enabled, with a session in the Keychain",
       [&] {
         save(true, "account-1");
         keychain->put_bytes(session_text(no_backend().base_url));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_case();
    // The keychain outlives start_case's re-install of the native layer, so each case empties it
    // before arranging its own contents.
    keychain->put_bytes(std::nullopt);
    c.arrange();

    start_app();
    // Both the engine's start and the menu's title are awaited, since the title is set before or
    // after the engine starts depending on scheduling.
    ASSERT_TRUE(run_until([&] {
      return logged("delivery engine started; independent 500 ms native samples") &&
             pause_item_title() == (c.restoring ? "Pause ads" : "Resume ads");
    }));
    EXPECT_EQ(state->saved.lock()->preferences.enabled, c.restoring);
    if (c.restoring) {
      // The backend cannot be reached: the recovery reports it and waits, still paused.
      EXPECT_TRUE(run_until(
          [&] { return logged("saved delivery recovery will retry after a temporary failure"); }));
      // The generation stays at zero while the recovery waits, so nothing is delivered even though
      // the controls show the saved choice as enabled.
      EXPECT_EQ(state->delivery_generation.read(), 0u);
    } else {
      EXPECT_TRUE(run_until([&] { return engine_said("ads are paused"); }));
      EXPECT_FALSE(logged("saved delivery recovery will retry after a temporary failure"));
      // A start that is not restoring launches no recovery, so the sign-in prompt a recovery would
      // give never appears.
      EXPECT_FALSE(engine_said("Sign in to continue.")) << "no recovery task";
    }
    end_case();
  }
}

TEST_F(StartedApp, AnUnsupportedMacosHoldsOffersAndEveryPageOfTheWindowHearsIt) {
  struct Case {
    std::optional<system::OsVersion> version;
    std::optional<std::string> message;  // none: supported, nothing to tell
  };
  const Case cases[] = {
      {system::OsVersion{26, 6, 2}, std::nullopt},
      {system::OsVersion{15, 7, 8},
       "Offers are paused until macOS is updated. Update this Mac to at least macOS 15.7.9, "
       "then reopen orvane."},
      {std::nullopt,
       "orvane could not check this Mac's macOS version, so offers are paused. Restart your Mac "
       "and reopen orvane to check again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.value_or("supported"));
    start_case();
    // No version means the version cannot be read; the application then pauses offers with the
    // second kind of notice.
    system->set_os_version(c.version);

    start_app();
    std::vector<std::pair<std::string, nlohmann::json>> expected;
    if (c.message)
      expected.emplace_back("engine", nlohmann::json{{"data", nullptr}, {"message", *c.message}});
    // The notice is a lasting event, so a page that loads later still gets it. A supported version
    // leaves no lasting events at all.
    EXPECT_EQ(app->lasting_events(), expected);
    EXPECT_EQ(logged("advertiser content held: macOS outside the reviewed security baseline"),
              c.message.has_value());
    end_case();
  }
}

TEST_F(StartedApp, AKeychainThatCannotBeReadAtStartRestoresDeliveryOnceItOpens) {
  auto started = test_backend::StandIn::start();
  ASSERT_TRUE(started) << started.error();
  auto backend = std::move(*started);
  ASSERT_TRUE(backend->set_action_reply("reserve", 200, nlohmann::json::object()));
  auto tokens = backend->create_session();
  ASSERT_TRUE(tokens) << tokens.error();
  save(true, tokens->user_id);
  keychain->put_bytes(
      session_text(backend->base_url(), tokens->access_token, tokens->refresh_token));
  // Reads fail as locked from the start, so set-up keeps the saved choice, and the recovery
  // reports the locked keychain and waits.
  keychain->fail_reads(secrets::Status::locked);

  start_app(backend->config());
  EXPECT_TRUE(logged("app started; restoring the account's saved enabled choice"));
  EXPECT_TRUE(logged("Keychain is unavailable; preserving saved preferences for retry"));
  ASSERT_TRUE(run_until([&] { return engine_said(account::kKeychainLocked); }));
  EXPECT_EQ(pause_item_title(), "Pause ads") << "the controls show the saved choice meanwhile";
  EXPECT_EQ(state->delivery_generation.read(), 0u);

  keychain->fail_reads(std::nullopt);  // the Mac was unlocked
  // Advancing the manual clock by two seconds fires the recovery's retry timer, which now reads
  // the session successfully.
  clock.advance(2s);
  ASSERT_TRUE(run_until([&] { return engine_said("Ads enabled."); }));
  EXPECT_TRUE(shell::DeliveryGeneration::is_enabled(state->delivery_generation.read()));
  EXPECT_TRUE(logged("saved enabled choice restored after account verification"));
  EXPECT_TRUE(
      shell::read_saved_record_file(folder / "production-preferences.json")->preferences.enabled);
  // Exactly one device registration reaches the backend, carrying the device id kept from the
  // saved record.
  auto registered = backend->action_payloads("register_device");
  ASSERT_TRUE(registered) << registered.error();
  ASSERT_EQ(registered->size(), 1u);
  EXPECT_EQ(registered->front()["id"], "kept-id");
}

// A desktop whose Secret Service starts after the program (on a private bus): the saved choice
// stays enabled, and once the keyring answers the recovery uses the saved session, without a
// new sign-in.
TEST_F(StartedApp, AKeyringThatStartsAfterTheProgramRestoresDeliveryWithTheSavedSession) {
  auto keyring = PrivateKeyring::start();
  // Skipped where no private Secret Service can be started.
  if (!keyring) GTEST_SKIP() << "no Secret Service could be started: " << keyring.error();
  install_native_layer(nullptr);
  // The native layer was just replaced, so it is initialised again with the icon, as start_case
  // does.
  ov_init(kIcon.data(), kIcon.size());
  auto started = test_backend::StandIn::start();
  ASSERT_TRUE(started) << started.error();
  auto backend = std::move(*started);
  ASSERT_TRUE(backend->set_action_reply("reserve", 200, nlohmann::json::object()));
  auto tokens = backend->create_session();
  ASSERT_TRUE(tokens) << tokens.error();
  save(true, tokens->user_id);
  const std::string saved_session =
      session_text(backend->base_url(), tokens->access_token, tokens->refresh_token);
  // The session is stored through the native layer while the keyring runs. The daemon is then
  // stopped, so the start finds no service to read from.
  ASSERT_TRUE(ov_keychain_set(saved_session.c_str(), nullptr));
  (*keyring)->stop_daemon();

  start_app(backend->config());
  EXPECT_TRUE(logged("app started; restoring the account's saved enabled choice"));
  EXPECT_TRUE(logged("Keychain is unavailable; preserving saved preferences for retry"));
  ASSERT_TRUE(run_until([&] { return engine_said(account::kNoKeyringService); }));
  EXPECT_TRUE(
      shell::read_saved_record_file(folder / "production-preferences.json")->preferences.enabled)
      << "the saved choice is kept";
  EXPECT_TRUE(state->keychain_read_failed);
  EXPECT_EQ(pause_item_title(), "Pause ads");

  ASSERT_TRUE((*keyring)->restart_unlocked());
  clock.advance(2s);  // the recovery's first back-off
  ASSERT_TRUE(run_until([&] { return engine_said("Ads enabled."); }));
  EXPECT_TRUE(shell::DeliveryGeneration::is_enabled(state->delivery_generation.read()));
  EXPECT_FALSE(state->keychain_read_failed);
  // The restored session's access token is the one created before the start, which shows that the
  // recovery read it from the keyring.
  EXPECT_EQ(state->session_cache.try_lock().value()->session->access_token, tokens->access_token)
      << "the saved session, not a new sign-in";
  EXPECT_TRUE(
      shell::read_saved_record_file(folder / "production-preferences.json")->preferences.enabled);
}

// An existing folder open to everyone is narrowed to 0700. A regular file, or any path below one,
// is refused.
TEST(DataFolder, IsMadePrivateAndMustBeAFolder) {
  testing_support::TempDir dir;
  std::filesystem::create_directory(dir.path() / "open");
  std::filesystem::permissions(dir.path() / "open", std::filesystem::perms::all);
  ASSERT_TRUE(create_data_folder(dir.path() / "open"));
  EXPECT_EQ(mode_of(dir.path() / "open"), 0700u);

  std::ofstream(dir.path() / "file") << "x";
  EXPECT_FALSE(create_data_folder(dir.path() / "file"));
  EXPECT_FALSE(create_data_folder(dir.path() / "file" / "below"));
}

}  // namespace
}  // namespace orvane::desktop
