#include "desktop/shell/delivery_controls_enable.h"

#include <filesystem>

#include "desktop/native/bridge/tests/bridge_fixture.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/tests/scripted_backend_action.h"

namespace orvane::shell {
namespace {

using testing::scripted_backend;
using Answer = std::expected<void, std::string>;

// Enabling from a paused start (generation 0, saved disabled, menu showing "Resume ads"), with
// the backend's answer given by each test.
class EnableDeliveryTest : public bridge::BridgeTest {
 public:
  void SetUp() override {
    BridgeTest::SetUp();
    scripted_backend() = {};
    ov_set_controls_enabled(false);
  }
  void TearDown() override {
    scripted_backend() = {};
    BridgeTest::TearDown();
  }

  // Starts enabling and runs it up to the registration.
  std::shared_ptr<std::optional<Answer>> start_enable(std::uint64_t expected) {
    return start(enable_delivery(state, expected));
  }
  // The backend answers; the task and the main thread run what follows.
  void backend_answers(testing::ActionReply reply) {
    scripted_backend().answer(std::move(reply));
    loop.run_ready();
    app->dispatcher.run_pending();
  }
  bool saved_enabled() {
    return state->saved.with([](Saved& saved) { return saved.preferences.enabled; });
  }
};

TEST_F(EnableDeliveryTest, RegistersTheDeviceThenEnablesSavesAndShowsTheControls) {
  auto answer = start_enable(0);
  ASSERT_EQ(scripted_backend().calls.size(), 1u);
  EXPECT_EQ(scripted_backend().calls[0].action, "register_device");
  EXPECT_EQ(scripted_backend().calls[0].payload,
            (nlohmann::json{{"id", "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13"},
                            {"label", "My Mac"},
                            {"platform", "macos"}}));
  EXPECT_EQ(state->delivery_generation.read(), 0u) << "not before the registration";

  backend_answers(nlohmann::json{{"device_id", "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13"}});
  EXPECT_EQ(*answer, Answer{});
  EXPECT_EQ(state->delivery_generation.read(), 3u);
  EXPECT_TRUE(read_saved_record_file(state->saved_path)->preferences.enabled);
  EXPECT_EQ(pause_item().title(), "Pause ads");
}

TEST_F(EnableDeliveryTest, AStaleGenerationMakesNoBackendCall) {
  state->delivery_generation.pause_step();
  auto answer = start_enable(0);
  EXPECT_EQ(*answer, Answer(std::unexpected(std::string(kSettingsChanged))));
  EXPECT_TRUE(scripted_backend().calls.empty());
  EXPECT_EQ(app->dispatcher.pending(), 0u) << "the controls are left alone";
}

TEST_F(EnableDeliveryTest, APauseDuringTheRegistrationWins) {
  auto answer = start_enable(0);
  ASSERT_TRUE(pause_delivery(state));
  backend_answers(nlohmann::json::object());
  EXPECT_EQ(*answer, Answer(std::unexpected(std::string(kSettingsChanged))));
  EXPECT_EQ(state->delivery_generation.read(), 2u);
  EXPECT_FALSE(read_saved_record_file(state->saved_path)->preferences.enabled);
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

TEST_F(EnableDeliveryTest, AFailedRegistrationAnswersItsTextAndRestoresTheSavedControls) {
  auto answer = start_enable(0);
  app->dispatcher.run_pending();
  ASSERT_EQ(pause_item().title(), "Pause ads") << "shown as enabled while registering";

  backend_answers(std::unexpected(std::string("invalid_session")));
  EXPECT_EQ(*answer, Answer(std::unexpected(std::string("invalid_session"))));
  EXPECT_EQ(state->delivery_generation.read(), 0u);
  EXPECT_EQ(pause_item().title(), "Resume ads");
  EXPECT_FALSE(saved_enabled());
}

TEST_F(EnableDeliveryTest, ASaveThatFailsAfterEnablingPausesAgain) {
  std::filesystem::create_directory(state->saved_path);  // the record cannot replace a folder
  auto answer = start_enable(0);
  backend_answers(nlohmann::json::object());
  ASSERT_TRUE(answer->has_value());
  ASSERT_FALSE(answer->value());
  EXPECT_FALSE(answer->value().error().empty());
  EXPECT_EQ(state->delivery_generation.read(), 4u);
  EXPECT_FALSE(saved_enabled());
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

}  // namespace
}  // namespace orvane::shell
