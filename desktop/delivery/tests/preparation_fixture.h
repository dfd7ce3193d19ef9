// Creative preparation against the stand-in backend: an application state whose backend is the
// stand-in, a blocking pool, and the task run on the test's own context (time-outs on a
// ManualClock that never moves; the stand-in answers in real time).
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/delivery/creative_preparation.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/http/client.h"
#include "platform/runtime/blocking_pool.h"
#include "platform/runtime/manual_clock.h"
#include "testing/backend/stand_in.h"

namespace orvane::delivery::testing {

using Prepared = std::expected<bridge::PreparedCreative, std::string>;

inline constexpr auto kPreparedPlacementId = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

class PreparationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite() { backend_.reset(); }
  void SetUp() override;

  // Builds the state; a test may change `init_` first.
  void make_state();

  // The signed address of a creative path, its token signed by the stand-in.
  std::string image_url(std::string_view path) const;
  // A placement of valid texts whose creative has the given "image_url" (absent when null).
  static nlohmann::json placement(nlohmann::json image_url = nullptr);

  // Runs prepare_creative to its end (real time, bounded).
  Prepared prepare(nlohmann::json placement, std::string mode = "card", bool sound = true);

  // Requests the stand-in received for creative images.
  std::size_t image_requests() const;

  static std::unique_ptr<test_backend::StandIn> backend_;
  asio::io_context tasks_;
  runtime::ManualClock clock_{tasks_};
  runtime::BlockingPool pool_{1};
  std::shared_ptr<shell::testing::HeadlessApp> app_ =
      std::make_shared<shell::testing::HeadlessApp>();
  shell::AppStateInit init_;
  std::shared_ptr<shell::AppState> state_;
};

}  // namespace orvane::delivery::testing
