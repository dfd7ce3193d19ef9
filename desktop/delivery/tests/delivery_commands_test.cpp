#include "desktop/delivery/delivery_commands.h"

#include <gtest/gtest.h>

#include "desktop/shell/tests/command_fixture.h"

namespace orvane::delivery {
namespace {

class DeliveryCommandsTest : public shell::CommandFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(register_delivery_commands(table, refuse_test_delivery));
    build_state();
  }
};

TEST_F(DeliveryCommandsTest, AnUnreadableRecordIsAnArgumentErrorBeforeTheCallerCheck) {
  const nlohmann::json unreadable = {{"preferences", {{"display_interval_minutes", 256}}}};
  for (const char* label : {"main", "Main"}) {
    auto answer = dispatch("preferences_set", unreadable, label);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_TRUE(answer->error().starts_with(
        "Invalid argument \"preferences\" for command \"preferences_set\""))
        << answer->error();
  }
  EXPECT_EQ(url_reads, 0);
}

TEST_F(DeliveryCommandsTest, AReadableRecordReachesTheWorkOnlyFromTheTrustedWindow) {
  const nlohmann::json unacceptable = {{"preferences", {{"quiet_end", 24}}}};
  auto untrusted = dispatch("preferences_set", unacceptable, "Main");
  ASSERT_TRUE(untrusted.has_value());
  EXPECT_EQ(*untrusted, std::unexpected(std::string("Untrusted window.")));

  auto trusted = dispatch("preferences_set", unacceptable);
  ASSERT_TRUE(trusted.has_value());
  EXPECT_EQ(*trusted, std::unexpected(std::string("invalid_preferences")));
}

}  // namespace
}  // namespace orvane::delivery
