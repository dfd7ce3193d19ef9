// ArtDecoder as a process, driven frame by frame: the size argument, the thumbnail, the decode
// gate and the watchdog, each for this build's decoders and for the release-filter one. The gate
// and watchdog cases are the only real-time tests here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoder-service/test_support/png_writer.h"
#include "decoder-service/tests/service_client.h"

namespace orvane::decoder_service::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

const Bytes kWide = encode_png(random_image(512, 256, 9), {.filters = {4}});

double seconds_since(Clock::time_point start) { return Seconds(Clock::now() - start).count(); }

std::string status_field(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return line.substr(name.size() + 1);
  }
  return "";
}

// A decoder and its build with test hooks.
struct Decoders {
  std::string name;
  std::string plain;
  std::string hooked;
};

void PrintTo(const Decoders& d, std::ostream* out) { *out << d.name; }

class ServiceProcessTest : public ::testing::TestWithParam<Decoders> {};

TEST_P(ServiceProcessTest, RefusesAnyMaxPixelSizeButItsOwn) {
  ServiceProcess service(GetParam().plain);
  const int connection = service.connect();
  for (std::uint32_t size : {143u, 145u, 0u}) {
    ASSERT_TRUE(send_request(connection, size, kWide));
    const auto reply = receive_reply(connection);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->width, 0u);
    EXPECT_EQ(reply->height, 0u);
    EXPECT_TRUE(reply->pixels.empty());
  }
  close(connection);
}

TEST_P(ServiceProcessTest, WideImageGivesItsThumbnailInsideTheSandbox) {
  ServiceProcess service(GetParam().plain);
  const int connection = service.connect();
  ASSERT_TRUE(send_request(connection, 144, kWide));
  const auto reply = receive_reply(connection);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->width, 144u);
  EXPECT_EQ(reply->height, 72u);
  EXPECT_EQ(reply->pixels.size(), 41'472u);
  EXPECT_EQ(status_field(service.pid(), "NoNewPrivs"), "\t1");
  EXPECT_EQ(status_field(service.pid(), "Seccomp"), "\t2");
  close(connection);
}

// Two decodes at once: whichever takes the gate first holds it for two seconds, and the other
// is refused after one second of waiting for it, not at the end of the hold.
TEST_P(ServiceProcessTest, SecondDecodeIsRefusedAfterOneSecondOfGate) {
  ServiceProcess service(GetParam().hooked, "hold:2000");
  const int connections[] = {service.connect(), service.connect()};
  const auto sent = Clock::now();
  std::vector<std::future<std::pair<std::optional<ReplyFrame>, double>>> replies;
  for (const int connection : connections) {
    ASSERT_TRUE(send_request(connection, 144, kWide));
    replies.push_back(std::async(std::launch::async, [connection, sent] {
      auto reply = receive_reply(connection);
      return std::pair(std::move(reply), seconds_since(sent));
    }));
  }
  std::vector<double> refused_after, decoded_after;
  for (auto& reply : replies) {
    auto [frame, after] = reply.get();
    ASSERT_TRUE(frame.has_value());
    if (frame->width == 0) {
      refused_after.push_back(after);
    } else {
      EXPECT_EQ(frame->width, 144u);
      decoded_after.push_back(after);
    }
  }
  ASSERT_EQ(refused_after.size(), 1u) << "one decode takes the gate, the other is refused";
  EXPECT_GE(refused_after[0], 0.95);
  EXPECT_LT(refused_after[0], 1.9);
  ASSERT_EQ(decoded_after.size(), 1u);
  EXPECT_GE(decoded_after[0], 2.0);
  for (const int connection : connections) close(connection);
}

// A hung decode ends the process 4 s after it began, whether or not earlier decodes' deadlines
// are still waiting to pass.
TEST_P(ServiceProcessTest, WatchdogEndsAHungDecodeWith124) {
  for (const char* hook : {"hold:8000", "hold_later:8000"}) {
    ServiceProcess service(GetParam().hooked, hook);
    const int connection = service.connect();
    if (std::string_view(hook).starts_with("hold_later")) {
      ASSERT_TRUE(send_request(connection, 144, kWide));
      ASSERT_TRUE(receive_reply(connection).has_value());
    }
    const auto sent = Clock::now();
    ASSERT_TRUE(send_request(connection, 144, kWide));
    EXPECT_FALSE(receive_reply(connection).has_value()) << hook;  // no reply at all
    const int status = service.wait_for_exit();
    const double ended_after = seconds_since(sent);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 124) << hook;
    // The missing reply shows that the hold never ended by itself; a watchdog that waited for
    // another deadline would have let the hold end first. The hold is long enough that a busy
    // machine's delays stay inside it.
    EXPECT_GE(ended_after, 3.95) << hook;
    EXPECT_LT(ended_after, 8.0) << hook;
    close(connection);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Builds, ServiceProcessTest,
    ::testing::Values(Decoders{"this_build", ORVANE_ART_DECODER, ORVANE_ART_DECODER_TEST_HOOKS},
                      Decoders{"release_filter", ORVANE_ART_DECODER_RELEASE_FILTER,
                               ORVANE_ART_DECODER_RELEASE_FILTER}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvane::decoder_service::testing
