// The release filter, on ArtDecoder_release_filter (built without the build's sanitizers, whose
// runtime needs a looser filter): each call it forbids, made mid-decode, ends the process with
// SIGSYS before any reply.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "decoder-service/test_support/png_writer.h"
#include "decoder-service/tests/service_client.h"

namespace orvane::decoder_service::testing {
namespace {

const Bytes kImage = encode_png(random_image(64, 32, 3), {.filters = {1}});

class ForbiddenCall : public ::testing::TestWithParam<std::string> {};

TEST_P(ForbiddenCall, EndsTheDecoderWithSigsys) {
  ServiceProcess service(ORVANE_ART_DECODER_RELEASE_FILTER, "call:" + GetParam());
  const int connection = service.connect();
  ASSERT_TRUE(send_request(connection, 144, kImage));
  ASSERT_FALSE(receive_reply(connection).has_value()) << "the decode went on";
  const int status = service.wait_for_exit();
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSYS);
  close(connection);
}

INSTANTIATE_TEST_SUITE_P(Calls, ForbiddenCall,
                         ::testing::Values("open", "socket", "execve", "fork", "ptrace", "kill",
                                           "exec_mapping", "read_stdin", "clone_namespace"),
                         [](const auto& info) { return info.param; });

TEST(ForbiddenCallHook, UnknownNameChangesNothing) {
  ServiceProcess service(ORVANE_ART_DECODER_RELEASE_FILTER, "call:none");
  const int connection = service.connect();
  ASSERT_TRUE(send_request(connection, 144, kImage));
  const auto reply = receive_reply(connection);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->width, 64u);
  close(connection);
}

}  // namespace
}  // namespace orvane::decoder_service::testing
