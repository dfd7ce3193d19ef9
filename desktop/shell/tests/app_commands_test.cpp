#include "desktop/shell/app_commands.h"

#include <gtest/gtest.h>

#include "desktop/shell/command_bridge.h"
#include "desktop/shell/developer_environment.h"
#include "desktop/shell/tests/command_fixture.h"

namespace orvane::shell {
namespace {

class AppCommandsTest : public CommandFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(register_app_commands(table, "0.1.6", refuse_endpoint_switching));
  }
};

const nlohmann::json kOffer = {{"demo", false}, {"placement", "p-1"}};

TEST_F(AppCommandsTest, RegistersEachCommandOnce) {
  EXPECT_FALSE(register_app_commands(table, "0.1.6", refuse_endpoint_switching));
}

TEST_F(AppCommandsTest, NamesThatDifferInOneCharacterOrInCaseAreDeclined) {
  build_state();
  for (const char* name : {"App_info", "APP_INFO", "app_infp", "app_inf", "app_info ",
                           "take_offer_Request", "diagnostics-get", "software_update_inf0"}) {
    EXPECT_FALSE(dispatch(name)) << name;
  }
  // The account module registers this one.
  EXPECT_FALSE(dispatch("api_call", {{"action", "me"}, {"payload", nullptr}}));
  EXPECT_TRUE(dispatch("app_info"));
}

TEST_F(AppCommandsTest, AppInfoByteForByteRestoringUntilEnabled) {
  AppState& s = build_state([](AppStateInit& init) { init.saved.preferences.enabled = true; });
  const std::string before =
      R"({"configured":true,"developer_build":false,)"
      R"("device_id":"3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13","endpoint_environment":"production",)"
      R"("os_support":{"macos_version":"26.6.2","message":"","minimum_required":null,)"
      R"("status":"supported","supported":true},"platform":"macos",)"
      R"("preferences":{"display_interval_minutes":1,"enabled":true,"mode":"menu","quiet":false,)"
      R"("quiet_end":8,"quiet_start":22,"sound":true},"production_configured":false,)"
      R"("restoring_delivery":true,"supabase_key":"test-publishable-key",)"
      R"("supabase_url":"https://127.0.0.1:1"})";
  EXPECT_EQ(dispatch("app_info")->value().dump(), before);
  EXPECT_EQ(dispatch("app_info")->value().dump(), before);  // still restoring

  ASSERT_TRUE(s.delivery_generation.conditional_enable(0));
  auto enabled = dispatch("app_info")->value();
  EXPECT_EQ(enabled["restoring_delivery"], false);
  s.delivery_generation.pause_step();  // paused, still saved as enabled
  EXPECT_EQ(dispatch("app_info")->value()["restoring_delivery"], true);

  s.saved.lock()->preferences.enabled = false;
  EXPECT_EQ(dispatch("app_info")->value()["restoring_delivery"], false);
}

TEST_F(AppCommandsTest, AppInfoOfADeveloperBuildCarriesItsEndpoints) {
  build_state([](AppStateInit& init) {
    init.developer_build = true;
    init.endpoint_environment = "development";
    init.production_configured = true;
  });
  auto info = dispatch("app_info")->value();
  EXPECT_EQ(info["developer_build"], true);
  EXPECT_EQ(info["endpoint_environment"], "development");
  EXPECT_EQ(info["production_configured"], true);
}

TEST_F(AppCommandsTest, AppInfoIsUnconfiguredWithoutKeyAndCarriesTheGate) {
  build_state([](AppStateInit& init) {
    init.publishable_key.clear();
    init.macos_gate = decide_macos_gate(true, OsVersion{14, 8, 8});
  });
  auto info = dispatch("app_info")->value();
  EXPECT_EQ(info["configured"], false);
  EXPECT_EQ(info["supabase_key"], "");
  EXPECT_EQ(info["os_support"]["minimum_required"], "14.8.9");
  EXPECT_EQ(info["os_support"]["status"], "below_minimum");
}

TEST_F(AppCommandsTest, TakeOfferRequestAnswersOnceThenNull) {
  AppState& s = build_state();
  EXPECT_EQ(*dispatch("take_offer_request"), nullptr);
  *s.pending_offer.lock() = kOffer;

  url = "https://evil.example/";
  EXPECT_EQ(dispatch("take_offer_request")->error(), kUntrustedWindow);
  EXPECT_EQ(dispatch("take_offer_request", {}, "Main")->error(), kUntrustedWindow);
  url = kTrustedUrl;

  EXPECT_EQ(*dispatch("take_offer_request"), kOffer);  // left in place by the refused calls
  EXPECT_EQ(*dispatch("take_offer_request"), nullptr);
  EXPECT_FALSE(s.pending_offer.lock()->has_value());
}

TEST_F(AppCommandsTest, TakeOfferRequestIsNullWhileTheGateHoldsOffers) {
  for (auto gate : {decide_macos_gate(true, OsVersion{15, 7, 8}),
                    decide_macos_gate(true, OsVersion{27, 0, 0}), decide_macos_gate(false, {})}) {
    registry = std::make_shared<StateRegistry>();
    AppState& s = build_state([&](AppStateInit& init) { init.macos_gate = gate; });
    *s.pending_offer.lock() = kOffer;
    EXPECT_EQ(*dispatch("take_offer_request"), nullptr);
    EXPECT_EQ(*s.pending_offer.lock(), kOffer);  // still pending
  }
}

TEST_F(AppCommandsTest, DiagnosticsAreRefusedAfterTheCallerCheck) {
  build_state();
  EXPECT_EQ(dispatch("diagnostics_get")->error(), kDiagnosticsUnavailable);
  EXPECT_EQ(dispatch("diagnostics_get", {}, "card")->error(), kUntrustedWindow);
}

TEST_F(AppCommandsTest, SoftwareUpdateInfoNeedsNoState) {
  EXPECT_EQ(dispatch("software_update_info")->value().dump(),
            R"({"enabled":true,"version":"0.1.6"})");
  url = "orvane://localhost:1/";
  EXPECT_EQ(dispatch("software_update_info")->error(), kUntrustedWindow);
  url = std::nullopt;
  EXPECT_EQ(dispatch("software_update_info")->error(), kGenericFailure);
}

TEST_F(AppCommandsTest, EndpointSwitchingDecodesChecksAndRefuses) {
  build_state();
  EXPECT_EQ(dispatch("developer_environment_set", {{"environment", 3}}, "Main")->error(),
            "Invalid argument \"environment\" for command \"developer_environment_set\": "
            "expected a string.");
  EXPECT_EQ(url_reads, 0);
  EXPECT_EQ(dispatch("developer_environment_set", {{"environment", "production"}}, "Main")->error(),
            kUntrustedWindow);
  EXPECT_EQ(dispatch("developer_environment_set", {{"environment", "production"}})->error(),
            desktop::kEndpointSwitchingRefused);
  EXPECT_EQ(url_reads, 1);
}

}  // namespace
}  // namespace orvane::shell
