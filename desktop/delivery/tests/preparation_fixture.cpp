#include "desktop/delivery/tests/preparation_fixture.h"

#include "platform/http/tests/run_helpers.h"

namespace orvane::delivery::testing {

std::unique_ptr<test_backend::StandIn> PreparationTest::backend_;

void PreparationTest::SetUpTestSuite() {
  auto started = test_backend::StandIn::start();
  ASSERT_TRUE(started) << started.error();
  backend_ = std::move(*started);
}

void PreparationTest::SetUp() {
  ASSERT_TRUE(backend_);
  // Resetting clears the previous test's request log, so image_requests counts only this test's
  // requests.
  ASSERT_TRUE(backend_->reset());
  auto client = http::Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
  ASSERT_TRUE(client) << client.error();
  init_ = shell::testing::headless_state_init(app_, clock_, tasks_.get_executor(),
                                              ::testing::TempDir());
  init_.backend_base = backend_->base_url();
  init_.backend_client = std::move(*client);
  make_state();
}

// Replaces any earlier state, so a test may change init_ and call this again.
void PreparationTest::make_state() { state_ = std::make_shared<shell::AppState>(init_); }

std::string PreparationTest::image_url(std::string_view path) const {
  auto signed_url = backend_->signed_creative_url(path);
  EXPECT_TRUE(signed_url) << signed_url.error();
  // Answers an empty string when signing fails, after recording the failure.
  return signed_url.value_or("");
}

nlohmann::json PreparationTest::placement(nlohmann::json image_url) {
  nlohmann::json creative = {{"headline", "Fresh coffee"}, {"background", "#3B2A24"}};
  // A null argument leaves "image_url" out of the creative.
  if (!image_url.is_null()) creative["image_url"] = std::move(image_url);
  return {{"id", kPreparedPlacementId}, {"creative", std::move(creative)}};
}

Prepared PreparationTest::prepare(nlohmann::json placement, std::string mode, bool sound) {
  http::testing::Outcome<Prepared> outcome;
  http::testing::start(
      tasks_, prepare_creative(std::move(mode), sound, std::move(placement), state_, pool_),
      outcome);
  EXPECT_TRUE(http::testing::run_until(tasks_, [&] { return outcome.done(); }));
  // A run that never produced a value becomes the error "no result".
  if (!outcome.value) return std::unexpected(std::string("no result"));
  return std::move(*outcome.value);
}

std::size_t PreparationTest::image_requests() const {
  auto log = backend_->log(test_backend::kCreativesRoute);
  EXPECT_TRUE(log) << log.error();
  // Counts 0 when the log cannot be read, after recording the failure.
  return log ? log->size() : 0;
}

}  // namespace orvane::delivery::testing
