#include <gtest/gtest.h>

#include <thread>

#include "platform/http/client.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/spawn.h"
#include "platform/updater/testing/test_signer.h"
#include "platform/updater/updater.h"
#include "testing/backend/stand_in.h"

namespace orvane::updater {
namespace {

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = test_backend::StandIn::start();
    ASSERT_TRUE(started) << started.error();
    backend_ = std::move(*started);
    auto client = http::Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
  }

  std::expected<std::vector<std::uint8_t>, std::string> download(std::size_t cap) {
    const std::string& base = backend_->base_url();
    UpdaterSection section{testing::make_test_key().public_base64(),
                           base + std::string(test_backend::kUpdateManifestRoute)};
    auto updater = Updater::create(
        *client_, section,
        {.running_version = "0.1.6",
         .timeout = std::chrono::seconds(120),
         .connect_port = static_cast<std::uint16_t>(std::stoi(base.substr(base.rfind(':') + 1))),
         .package_cap = cap});
    EXPECT_TRUE(updater) << updater.error();
    Offer offer;
    offer.version = "0.1.7";
    offer.url = "https://127.0.0.1" + std::string(test_backend::kReleasesRoute) +
                "0.1.7/orvane.app.tar.gz";
    std::optional<std::expected<std::vector<std::uint8_t>, std::string>> result;
    auto task = [&]() -> asio::awaitable<void> {
      result = co_await updater->download(offer, [&](std::size_t chunk, auto total) {
        chunks_.push_back({chunk, total});
      });
    };
    runtime::spawn(tasks_.get_executor(), task());
    // Pumps in 5 ms slices, at most 2000 of them, and stops once result is set. restart() is
    // needed because run_for leaves the context stopped after it runs out of work.
    for (int i = 0; i < 2000 && !result; ++i) {
      tasks_.restart();
      tasks_.run_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(result) << "the download did not end";
    return result ? *result : std::unexpected("not ended");
  }

  std::unique_ptr<test_backend::StandIn> backend_;
  asio::io_context tasks_;
  // Declared after tasks_ because it is built from it. client_ is declared later and built from
  // this clock in SetUp, so the client is destroyed first.
  runtime::ManualClock clock_{tasks_};
  std::unique_ptr<http::Client> client_;
  // One pair per progress call: the chunk's size, and the total when the response states one.
  std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> chunks_;
};

TEST_F(DownloadTest, CollectsThePackageChunkByChunk) {
  const std::string bytes(3 * 1024 * 1024, 'p');
  ASSERT_TRUE(backend_->put_release("0.1.7/orvane.app.tar.gz", bytes));
  auto package = download(kPackageCap);
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(std::string(package->begin(), package->end()), bytes);
  ASSERT_GT(chunks_.size(), 1u);
  std::size_t sum = 0;
  for (auto [chunk, total] : chunks_) {
    sum += chunk;
    EXPECT_EQ(total, bytes.size());
  }
  EXPECT_EQ(sum, bytes.size());
}

TEST_F(DownloadTest, APackageOverTheCapIsRefusedWhileItStreams) {
  const std::string bytes(3 * 1024 * 1024, 'p');
  // Without a Content-Length the cap can only be found out along the way.
  ASSERT_TRUE(backend_->put_release("0.1.7/orvane.app.tar.gz", bytes, "none"));
  auto package = download(1024 * 1024);
  EXPECT_FALSE(package);
  std::size_t sum = 0;
  for (auto [chunk, total] : chunks_) {
    sum += chunk;
    EXPECT_FALSE(total);
  }
  // The cap is 1 MiB, so the chunks reported before the refusal must stay within it.
  EXPECT_LE(sum, 1024u * 1024u);
}

TEST_F(DownloadTest, AStatusOutside2xxFails) {
  auto package = download(kPackageCap);  // nothing stored: 404
  EXPECT_FALSE(package);
  EXPECT_TRUE(chunks_.empty());
}

}  // namespace
}  // namespace orvane::updater
