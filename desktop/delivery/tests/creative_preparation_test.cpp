// Creative preparation end to end against the stand-in, with a stand-in decode client that
// counts its calls: what is refused is refused with its text, and then nothing is decoded.
#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <future>
#include <string>

#include "desktop/delivery/creative_errors.h"
#include "desktop/delivery/tests/preparation_fixture.h"
#include "desktop/native/tests/fake_decode_client.h"
#include "platform/http/tests/run_helpers.h"

namespace orvane::delivery::testing {
namespace {

using native::fake_decode_client;
using nlohmann::json;

// The signature, then filler: enough for preparation, which leaves the PNG rules to the
// decode client.
std::string png_candidate(std::size_t size) {
  std::string bytes(size, '\x2A');
  bytes.replace(0, 8, "\x89PNG\r\n\x1A\n");
  return bytes;
}

std::unexpected<std::string> error(std::string_view text) {
  return std::unexpected(std::string(text));
}

class CreativePreparationTest : public PreparationTest {
 protected:
  void SetUp() override {
    PreparationTest::SetUp();
    fake_decode_client() = {};
    fake_decode_client().next = ov_creative_image{2, 1, std::vector<std::uint8_t>(8, 0xFF)};
  }
};

TEST_F(CreativePreparationTest, PreparesTheCreativeAndItsImage) {
  ASSERT_TRUE(backend_->put_creative("c1/art.png", png_candidate(600)));
  auto placed = placement(image_url("c1/art.png"));
  placed["creative"]["image_fit"] = "cover";
  placed["creative"]["background"] = "#ffffff";

  auto prepared = prepare(placed, "card", false);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->placement.text(), kPreparedPlacementId);
  EXPECT_EQ(prepared->headline.text(), "Fresh coffee");
  EXPECT_EQ(prepared->background.text(), "#ffffff");
  EXPECT_TRUE(prepared->card);
  EXPECT_TRUE(prepared->cover);
  EXPECT_FALSE(prepared->sound);
  EXPECT_TRUE(prepared->dark_text);
  ASSERT_NE(prepared->image, nullptr);
  EXPECT_EQ(prepared->image->width, 2u);
  EXPECT_EQ(fake_decode_client().prepared, 1);

  // The image was asked for once, with neither the key nor a session token.
  auto log = backend_->log(test_backend::kCreativesRoute);
  ASSERT_TRUE(log) << log.error();
  ASSERT_EQ(log->size(), 1u);
  EXPECT_EQ((*log)[0]["method"], "GET");
  EXPECT_EQ((*log)[0]["apikey"], "missing");
  EXPECT_EQ((*log)[0]["bearer"], false);

  // The handle is released once, by its holder.
  EXPECT_EQ(fake_decode_client().released, 0);
  prepared = error("gone");
  EXPECT_EQ(fake_decode_client().released, 1);
}

TEST_F(CreativePreparationTest, WithoutAStringImageUrlNothingIsRequestedOrDecoded) {
  auto absent = placement();
  auto null = placement();
  null["creative"]["image_url"] = nullptr;
  auto number = placement();
  number["creative"]["image_url"] = 17;
  for (auto placed : {absent, null, number}) {
    SCOPED_TRACE(placed.dump());
    placed["creative"]["background"] = "#000000";
    auto prepared = prepare(placed, "menu", true);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->image, nullptr);
    EXPECT_FALSE(prepared->card);
    EXPECT_FALSE(prepared->cover);
    EXPECT_TRUE(prepared->sound);
    EXPECT_FALSE(prepared->dark_text);
  }
  EXPECT_EQ(image_requests(), 0u);
  EXPECT_EQ(fake_decode_client().prepared, 0);
}

// Each check in its place: the first one that fails decides, and nothing after it happens.
TEST_F(CreativePreparationTest, ChecksInOrder) {
  ASSERT_TRUE(backend_->put_creative("c1/art.png", png_candidate(600)));
  const auto good_image = image_url("c1/art.png");
  const auto untrusted = backend_->base_url() + "/storage/v1/object/public/creatives/c1/art.png";
  auto with = [&](json image, json id, json headline, json background) {
    auto placed = placement(std::move(image));
    placed["id"] = std::move(id);
    placed["creative"]["headline"] = std::move(headline);
    placed["creative"]["background"] = std::move(background);
    return placed;
  };
  struct Case {
    const char* what;
    json placement;
    std::string_view error;
  };
  const Case cases[] = {
      {"id not a string", with(untrusted, 5, 5, "#12"), kInvalidAd},
      {"id not a UUID", with(untrusted, "6ba7b810-9dad-11d1-80b4-00c04fd430cx", 5, "#12"),
       kOperationFailed},
      {"headline not a string", with(untrusted, kPreparedPlacementId, 5, "#12"), kInvalidAd},
      {"background not hexadecimal", with(untrusted, kPreparedPlacementId, "Coffee", "#12345Z"),
       kInvalidAd},
      {"address untrusted", with(untrusted, kPreparedPlacementId, "Coffee", "#123456"),
       kUntrustedImage},
      {"image missing", with(image_url("c1/none.png"), kPreparedPlacementId, "Coffee", "#123456"),
       kImageUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(prepare(c.placement), error(c.error));
  }
  EXPECT_EQ(image_requests(), 1u);  // the missing image's only
  EXPECT_EQ(fake_decode_client().prepared, 0);

  // The macOS gate comes before everything.
  init_.macos_gate = shell::decide_macos_gate(true, {13, 6, 0});
  make_state();
  EXPECT_EQ(prepare(placement(good_image)), error(shell::macos_version_gate(init_.macos_gate)));
  init_.macos_gate = shell::decide_macos_gate(false, {});
  make_state();
  EXPECT_EQ(prepare(with(untrusted, 5, 5, 5)), error(shell::macos_version_gate(init_.macos_gate)));
  EXPECT_EQ(image_requests(), 1u);
  EXPECT_EQ(fake_decode_client().prepared, 0);
}

TEST_F(CreativePreparationTest, AddressesOffTheSignedStoragePathAreNeverFetched) {
  ASSERT_TRUE(backend_->put_creative("c1/art.png", png_candidate(600)));
  const std::string base = backend_->base_url();  // https://127.0.0.1:<port>
  const std::string port = base.substr(base.rfind(':') + 1);
  const std::string path = std::string(test_backend::kCreativesRoute) + "c1/art.png";
  const std::string addresses[] = {
      "https://localhost:" + port + path,  // the same server by another name
      "https://127.0.0.1:" + std::to_string(std::stoi(port) + 1) + path,
      "http://127.0.0.1:" + port + path,
      base + "/storage/v1/object/public/creatives/c1/art.png",
      base + "/storage/v1/object/sign/creatives/%2e%2e/%2E%2E/public/c1/art.png",
      "https://user:secret@127.0.0.1:" + port + path,
      "https://user@127.0.0.1:" + port + path,
  };
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_EQ(prepare(placement(address)), error(kUntrustedImage));
  }
  EXPECT_EQ(prepare(placement("not an address")), error(kOperationFailed));
  EXPECT_EQ(image_requests(), 0u);
  EXPECT_EQ(fake_decode_client().prepared, 0);
}

TEST_F(CreativePreparationTest, DownloadIsBoundedAndMustLookLikeAPng) {
  struct Case {
    const char* what;
    std::string bytes;           // stored at c1/art.png unless a fault answers instead
    std::string content_length;  // the stand-in's framing (empty: exact)
    json fault;                  // null: none
    std::string_view error;      // empty: prepared
  };
  const auto over = png_candidate(2'000'001);
  const auto at_limit = png_candidate(2'000'000);
  const Case cases[] = {
      {"redirect to a stored PNG",
       png_candidate(600),
       "",
       {{"status", 302}, {"headers", {{"location", image_url("c1/art.png")}}}, {"body_text", ""}},
       kImageUnavailable},
      {"404",
       png_candidate(600),
       "",
       {{"status", 404}, {"body", {{"error", "not_found"}}}},
       kImageUnavailable},
      {"2,000,001 bytes announced", over, "", nullptr, kImageUnavailable},
      {"2,000,001 bytes unannounced", over, "none", nullptr, kInvalidImage},
      {"100 bytes announced as 2,000,001", png_candidate(100), "2000001", nullptr,
       kImageUnavailable},
      {"100 bytes announced as 1,000, then the connection closes", png_candidate(100), "1000",
       nullptr, kOperationFailed},
      {"7 bytes", png_candidate(8).substr(0, 7), "", nullptr, kInvalidImage},
      {"no PNG signature", std::string(600, 'G'), "", nullptr, kInvalidImage},
      {"2,000,000 bytes announced", at_limit, "", nullptr, {}},
      {"2,000,000 bytes unannounced", at_limit, "none", nullptr, {}},
      {"8 bytes, the signature alone", png_candidate(8), "", nullptr, {}},
  };
  int decodes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(backend_->put_creative("c1/art.png", c.bytes, c.content_length));
    if (!c.fault.is_null()) {
      auto fault = c.fault;
      fault["route"] = test_backend::kCreativesRoute;
      ASSERT_TRUE(backend_->queue_fault(fault));
    }
    auto prepared = prepare(placement(image_url("c1/art.png")));
    if (c.error.empty()) {
      ASSERT_TRUE(prepared) << prepared.error();
      EXPECT_NE(prepared->image, nullptr);
      ++decodes;
    } else {
      EXPECT_EQ(prepared, error(c.error));
    }
    EXPECT_EQ(fake_decode_client().prepared, decodes);
  }
  EXPECT_EQ(image_requests(), std::size(cases));  // the redirect was not followed
}

// Storage opens an object only to its signed address: one that lost or changed its token is
// refused, and nothing is decoded.
TEST_F(CreativePreparationTest, AnAddressWithoutItsSignedTokenIsUnavailable) {
  ASSERT_TRUE(backend_->put_creative("c1/art.png", png_candidate(600)));
  const std::string signed_url = image_url("c1/art.png");
  const std::string bare = signed_url.substr(0, signed_url.find('?'));
  const std::string other = image_url("c1/other.png");
  for (const auto& address : {bare, bare + "?token=signed", bare + other.substr(other.find('?'))}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(prepare(placement(address)), error(kImageUnavailable));
  }
  EXPECT_EQ(fake_decode_client().prepared, 0);
  EXPECT_TRUE(prepare(placement(signed_url)));
}

TEST_F(CreativePreparationTest, NoThumbnailIsAnInvalidImage) {
  fake_decode_client().next.reset();
  ASSERT_TRUE(backend_->put_creative("c1/art.png", png_candidate(600)));
  EXPECT_EQ(prepare(placement(image_url("c1/art.png"))), error(kInvalidImage));
  EXPECT_EQ(fake_decode_client().prepared, 1);
}

// The engine may drop the task while the decode waits or runs; the decode still finishes and
// its handle, which nobody reads, is released.
TEST_F(CreativePreparationTest, AbandonedDecodeReleasesItsHandle) {
  ASSERT_TRUE(backend_->put_creative("c1/art.png", png_candidate(600)));
  // The pool's one thread is busy until the task has been abandoned.
  std::promise<void> started;
  std::promise<void> unblock;
  http::testing::Outcome<runtime::Received<bool>> blocker;
  http::testing::start(tasks_, pool_.run([&started, go = unblock.get_future()] {
    started.set_value();
    go.wait();
    return true;
  }),
                       blocker);
  started.get_future().wait();

  bool ended = false;
  asio::cancellation_signal abandon;
  asio::co_spawn(tasks_,
                 prepare_creative("card", true, placement(image_url("c1/art.png")), state_, pool_),
                 asio::bind_cancellation_slot(abandon.slot(),
                                              [&](std::exception_ptr, Prepared) { ended = true; }));
  // Until the task waits on the pool alone: nothing left to run and no HTTP time-out set.
  ASSERT_TRUE(http::testing::run_until(tasks_, [&] {
    tasks_.restart();
    return tasks_.poll() == 0 && clock_.pending_sleeps() == 0;
  }));
  ASSERT_FALSE(ended);
  abandon.emit(asio::cancellation_type::terminal);
  tasks_.restart();
  tasks_.poll();
  EXPECT_TRUE(ended);

  // The pool's one thread runs its jobs in order: once a later job is done, so is the decode.
  http::testing::Outcome<runtime::Received<bool>> later;
  http::testing::start(tasks_, pool_.run([] { return true; }), later);
  unblock.set_value();
  ASSERT_TRUE(http::testing::run_until(tasks_, [&] { return later.done(); }));
  EXPECT_EQ(fake_decode_client().prepared, 1);
  EXPECT_EQ(fake_decode_client().released, 1);
}

}  // namespace
}  // namespace orvane::delivery::testing
