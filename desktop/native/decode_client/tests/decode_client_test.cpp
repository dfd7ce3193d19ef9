// The client against real decoders: the pinned ArtDecoder, doctored copies of it, and the test
// build whose decodes crash, hang or misreply. The hang and gate cases are the real-time waits
// here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <thread>

#include "decoder-service/test_support/png_writer.h"
#include "desktop/native/decode_client/decode_client.h"
#include "desktop/native/ov.h"
#include "desktop/native/decode_client/pinned_decoder.h"

namespace orvane::decode_client {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A 512 x 256 image. Fitted within 144 a side with its 2:1 ratio kept, it gives the 144 x 72
// thumbnail that the cases expect.
const auto kWide = decoder_service::testing::encode_png(
    decoder_service::testing::random_image(512, 256, 4), {.filters = {2}});

// The main-thread check used by most cases, so decodes still run although GoogleTest calls them on
// the main thread.
bool never_main() { return false; }

// True when this process has no child at all, running or unreaped.
bool no_children() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// Why `client` gave no image, on another thread.
std::future<std::string> refusal_of(DecodeClient& client, std::span<const std::uint8_t> png) {
  // Captures the client by reference and the PNG as a span, so both must outlive the returned
  // future.
  return std::async(std::launch::async, [&client, png] {
    const auto image = client.prepare(png);
    return image ? std::string("an image") : image.error();
  });
}

// Waits until this process has a child (reaping nothing): the client starts its decoder only
// under its gate.
void wait_for_a_child() {
  // With WNOHANG, waitid returns 0 as soon as any child exists, even a running one, and fails with
  // ECHILD while there is none. WNOWAIT leaves an exited child for the client to reap.
  siginfo_t info{};
  while (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) std::this_thread::yield();
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hashes a decoder build with the client's own sha256_of_file; value() throws if hashing fails,
// which fails the calling case.
Sha256 digest_of(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  auto digest = sha256_of_file(fd);
  ::close(fd);
  return digest.value();
}

class DecodeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp gives each case its own directory. Clearing the hook stops a value left by an
    // earlier case from reaching this case's decoders, since the decoder environment passes that
    // variable through.
    char name[] = "/tmp/decode-client-XXXXXX";
    directory_ = ::mkdtemp(name);
    ::unsetenv("ORVANE_DECODER_TEST_HOOK");
  }
  void TearDown() override { fs::remove_all(directory_); }

  // A copy of ArtDecoder, mode 0755, owned by us.
  std::string copy_of_decoder() {
    // A fresh copy whose mode 0755 lets only its owner write it; each untrusted case changes
    // exactly one thing about it.
    const std::string path = directory_ / "ArtDecoder";
    fs::copy_file(ORVANE_ART_DECODER, path);
    fs::permissions(path, fs::perms(0755));
    return path;
  }

  fs::path directory_;
};

TEST_F(DecodeClientTest, PinnedDecoderGivesTheThumbnail) {
  DecodeClient client({ORVANE_ART_DECODER, kPinnedDecoderSha256}, never_main);
  for (int round = 0; round < 2; ++round) {  // the second decode reuses the running decoder
    const auto image = client.prepare(kWide);
    ASSERT_TRUE(image.has_value()) << image.error();
    // 144 x 72 pixels of four-byte RGBA is 144 * 72 * 4 = 41,472 bytes.
    EXPECT_EQ((*image)->width, 144u);
    EXPECT_EQ((*image)->height, 72u);
    EXPECT_EQ((*image)->pixels.size(), 41'472u);
  }
}

TEST_F(DecodeClientTest, RefusedPngNeverReachesTheDecoder) {
  DecodeClient client({ORVANE_ART_DECODER, kPinnedDecoderSha256}, never_main);
  // One byte after the encoded PNG is enough for the client's own check to refuse it. no_children
  // then confirms that no decoder was started for it.
  auto junk = kWide;
  junk.push_back(0);
  EXPECT_EQ(client.prepare(junk).error(), "png refused");
  EXPECT_TRUE(no_children());
}

TEST_F(DecodeClientTest, MainThreadIsRefusedWithoutStartingAnything) {
  ASSERT_TRUE(is_process_main_thread());  // GoogleTest runs cases on the main thread
  bool elsewhere = true;
  // A fresh thread must not count as the main thread; otherwise the refusal below would prove
  // nothing.
  std::thread([&] { elsewhere = is_process_main_thread(); }).join();
  EXPECT_FALSE(elsewhere);
  DecodeClient client({ORVANE_ART_DECODER, kPinnedDecoderSha256}, is_process_main_thread);
  EXPECT_EQ(client.prepare(kWide).error(), "called on the main thread");
  EXPECT_TRUE(no_children());
}

TEST_F(DecodeClientTest, TrustedCopyElsewhereIsExecuted) {
  // Same content, owner and mode at a path other than the pinned one is accepted, so trust rests
  // on the digest, not the place.
  DecodeClient client({copy_of_decoder(), kPinnedDecoderSha256}, never_main);
  EXPECT_TRUE(client.prepare(kWide).has_value());
}

TEST_F(DecodeClientTest, CInterfaceRefusesTheMainThread) {
  // This runs on the main thread, so the process-wide client refuses it without starting a
  // decoder. Releasing null must do nothing.
  EXPECT_EQ(ov_prepare_creative_image(kWide.data(), kWide.size()), nullptr);
  EXPECT_TRUE(no_children());
  ov_release_creative_image(nullptr);
}

// One tampering: a case name, a function that changes the fresh copy and returns the path to hand
// the client, and the error the client must give.
struct Doctoring {
  std::string name;
  std::function<std::string(const std::string& copy, const fs::path& directory)> apply;
  std::string error;
};

// Makes GoogleTest print a parameter by its case name.
void PrintTo(const Doctoring& d, std::ostream* out) { *out << d.name; }

class UntrustedDecoder : public DecodeClientTest,
                         public ::testing::WithParamInterface<Doctoring> {};

// Each copy differs from a trusted one in exactly one way; none may be executed.
TEST_P(UntrustedDecoder, IsNeverExecuted) {
  // The client gets whatever path the doctoring returns, which may be a link or a path that does
  // not exist.
  const std::string path = GetParam().apply(copy_of_decoder(), directory_);
  DecodeClient client({path, kPinnedDecoderSha256}, never_main);
  const auto image = client.prepare(kWide);
  ASSERT_FALSE(image.has_value());
  EXPECT_EQ(image.error(), GetParam().error);
  EXPECT_TRUE(no_children());
  // The marker file exists only if the tampered script was ever executed.
  EXPECT_FALSE(fs::exists(directory_ / "ran"));
}

INSTANTIATE_TEST_SUITE_P(
    Copies, UntrustedDecoder,
    ::testing::Values(Doctoring{"tampered_script",
                                [](const std::string& copy, const fs::path& directory) {
                                  // Replaces the program with a shell script that leaves a marker,
                                  // so a run of it would show.
                                  std::ofstream(copy, std::ios::trunc)
                                      << "#!/bin/sh\ntouch " << (directory / "ran").string()
                                      << "\n";
                                  return copy;
                                },
                                "decoder digest mismatch"},
                      Doctoring{"one_byte_appended",
                                [](const std::string& copy, const fs::path&) {
                                  // Only the content changes, by one appended byte; owner and mode
                                  // stay as copied.
                                  std::ofstream(copy, std::ios::app) << '\0';
                                  return copy;
                                },
                                "decoder digest mismatch"},
                      Doctoring{"group_writable",
                                [](const std::string& copy, const fs::path&) {
                                  // Group write permission alone is enough to refuse the copy.
                                  fs::permissions(copy, fs::perms(0775));
                                  return copy;
                                },
                                "decoder writable by others"},
                      Doctoring{"world_writable",
                                [](const std::string& copy, const fs::path&) {
                                  // Write permission for others alone is enough to refuse the
                                  // copy.
                                  fs::permissions(copy, fs::perms(0757));
                                  return copy;
                                },
                                "decoder writable by others"},
                      Doctoring{"symlink",
                                [](const std::string& copy, const fs::path& directory) {
                                  // A link is refused even though it points at a trusted copy.
                                  fs::create_symlink(copy, directory / "link");
                                  return (directory / "link").string();
                                },
                                "decoder missing or a link"},
                      Doctoring{"missing",
                                [](const std::string&, const fs::path& directory) {
                                  return (directory / "absent").string();
                                },
                                "decoder missing or a link"},
                      Doctoring{"oversized",
                                [](const std::string& copy, const fs::path&) {
                                  // One byte over kMaxDecoderSize is refused before anything is
                                  // hashed or run.
                                  fs::resize_file(copy, kMaxDecoderSize + 1);  // sparse
                                  return copy;
                                },
                                "decoder too large"}),
    [](const auto& info) { return info.param.name; });

// Runs `executable` without a control socket, which ArtDecoder answers with status 64.
int exit_status_of(int executable) {
  // The child moves the descriptor to 10 or above and closes descriptor 3, where the client's
  // decoder finds its control socket. The run therefore takes ArtDecoder's no-socket exit.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::fcntl(executable, F_DUPFD_CLOEXEC, 10);
    ::close(3);
    char name[] = "ArtDecoder";
    char* argv[] = {name, nullptr};
    ::fexecve(fd, argv, argv + 1);
    // 127 only if fexecve fails, so a 64 can come only from the program that ran.
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 when the child did not exit normally, for instance when a signal killed it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DecodeClientTest, DecoderRewrittenAfterTheCheckIsNotWhatRuns) {
  const std::string path = copy_of_decoder();
  // Verified first, then rewritten in place. The descriptor must still run and hash as ArtDecoder,
  // because it names a sealed copy, not the file.
  const auto verified = open_verified_decoder({path, kPinnedDecoderSha256});
  ASSERT_TRUE(verified.has_value()) << verified.error();
  // The file's owner rewrites it in place (the same inode) with another program.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::ifstream("/bin/true").rdbuf();
  // ArtDecoder's 64 rather than /bin/true's 0 shows the rewrite did not reach the descriptor.
  EXPECT_EQ(exit_status_of(verified->get()), 64);
  EXPECT_EQ(sha256_of_file(verified->get()).value(), kPinnedDecoderSha256);
  EXPECT_EQ(::write(verified->get(), "x", 1), -1);  // and the copy itself cannot be written
}

TEST_F(DecodeClientTest, FifoAtThePathIsRefusedAtOnce) {
  const std::string path = directory_ / "ArtDecoder";
  // Opening a FIFO for reading waits for a writer, so a check that opened it plainly would hang
  // here.
  ASSERT_EQ(::mkfifo(path.c_str(), 0755), 0);
  DecodeClient client({path, kPinnedDecoderSha256}, never_main);
  auto result = refusal_of(client, kWide);
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {  // only a hang
    // A check stuck opening the FIFO: a writer lets it go on, so the test fails, not hangs.
    ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "the check waited on the FIFO";
  }
  // Refused from its file type alone, before any open could wait.
  EXPECT_EQ(result.get(), "decoder not a regular file");
  EXPECT_TRUE(no_children());
}

TEST_F(DecodeClientTest, ForeignOwnedDecoderIsNeverExecuted) {
  // Skipped unless run as root, since handing a file to another user needs it.
  if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  const std::string copy = copy_of_decoder();
  // Gives the copy to a user and group other than the test's own.
  ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
  DecodeClient client({copy, kPinnedDecoderSha256}, never_main);
  EXPECT_EQ(client.prepare(kWide).error(), "decoder owned by another user");
  EXPECT_TRUE(no_children());
}

TEST_F(DecodeClientTest, DecoderDyingMidDecodeAbortsAtOnceThenAFreshOneServes) {
  // The test-hook build, trusted by the digest computed here rather than the pinned one.
  DecodeClient client({ORVANE_ART_DECODER_TEST_HOOKS, digest_of(ORVANE_ART_DECODER_TEST_HOOKS)},
                      never_main);
  ::setenv("ORVANE_DECODER_TEST_HOOK", "exit", 1);
  const auto start = Clock::now();
  // The exit hook ends the decoder mid-decode, so the reply stream ends early and record_reply
  // records the decode as aborted.
  EXPECT_EQ(client.prepare(kWide).error(), "decode aborted");
  // Well before the two-second watchdog, with room for starting a sanitised child on a busy
  // machine.
  EXPECT_LT(seconds_since(start), 1.9);
  // The dead decoder is already reaped when prepare returns.
  EXPECT_TRUE(no_children());

  ::unsetenv("ORVANE_DECODER_TEST_HOOK");
  // With the hook cleared, the next prepare starts a fresh decoder that answers correctly.
  EXPECT_TRUE(client.prepare(kWide).has_value());
}

TEST_F(DecodeClientTest, ReplyOfTheWrongSizeEndsThatDecoderAndAFreshOneServes) {
  DecodeClient client({ORVANE_ART_DECODER_TEST_HOOKS, digest_of(ORVANE_ART_DECODER_TEST_HOOKS)},
                      never_main);
  ::setenv("ORVANE_DECODER_TEST_HOOK", "wrong_size", 1);  // 144 x 144 for a 512 x 256 image
  const auto refused = client.prepare(kWide);
  ASSERT_FALSE(refused.has_value());
  // A reply whose size disagrees with the fitted size is invalid. The client ends that decoder, as
  // no_children shows, and the next call starts another.
  EXPECT_EQ(refused.error(), "invalid reply");
  EXPECT_TRUE(no_children());

  ::unsetenv("ORVANE_DECODER_TEST_HOOK");
  const auto image = client.prepare(kWide);
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ((*image)->width, 144u);
  EXPECT_EQ((*image)->height, 72u);
}

TEST_F(DecodeClientTest, RefusalKeepsTheDecoder) {
  using namespace decoder_service::testing;
  // Passes the rules the client applies, not the decoder's complete-stream check.
  const Bytes empty_stream =
      concat({signature(), ihdr({.width = 3, .height = 2}), chunk("IDAT", {}), iend()});
  DecodeClient client({ORVANE_ART_DECODER, kPinnedDecoderSha256}, never_main);
  // The decoder's own refusal is a valid answer, so its decoder stays running and serves the next
  // decode.
  EXPECT_EQ(client.prepare(empty_stream).error(), "decoder refused the png");
  EXPECT_FALSE(no_children());
  EXPECT_TRUE(client.prepare(kWide).has_value());
}

TEST_F(DecodeClientTest, ShutDownEndsTheDecoderAndRefusesLaterDecodes) {
  DecodeClient client({ORVANE_ART_DECODER, kPinnedDecoderSha256}, never_main);
  ASSERT_TRUE(client.prepare(kWide).has_value());
  // After shut_down no decoder remains, and later calls are refused without starting one.
  client.shut_down();
  EXPECT_TRUE(no_children());
  EXPECT_EQ(client.prepare(kWide).error(), "decoder shut down");
  EXPECT_TRUE(no_children());
}

TEST_F(DecodeClientTest, SecondDecodeDuringAHungOneIsRefusedAfterOneSecond) {
  DecodeClient client({ORVANE_ART_DECODER_TEST_HOOKS, digest_of(ORVANE_ART_DECODER_TEST_HOOKS)},
                      never_main);
  ::setenv("ORVANE_DECODER_TEST_HOOK", "hold:5000", 1);
  // hold:5000 keeps this decode busy for five seconds, well past the two-second limit.
  auto hung = refusal_of(client, kWide);
  // Waiting for the decoder means the first call already holds the gate before the second begins.
  wait_for_a_child();
  const auto start = Clock::now();
  // The second call waits about one second for the gate, then gives up as busy.
  EXPECT_EQ(client.prepare(kWide).error(), "decoder busy");
  const double waited = seconds_since(start);
  EXPECT_GE(waited, 0.95);
  EXPECT_LT(waited, 1.9);  // before the hung decode gives the gate up at 2 s
  // The held decode times out at two seconds, and its decoder is reaped.
  EXPECT_EQ(hung.get(), "decode timed out");
  EXPECT_TRUE(no_children());
}

TEST_F(DecodeClientTest, HungDecoderGivesNothingAfterTwoSecondsAndIsReaped) {
  DecodeClient client({ORVANE_ART_DECODER_TEST_HOOKS, digest_of(ORVANE_ART_DECODER_TEST_HOOKS)},
                      never_main);
  ::setenv("ORVANE_DECODER_TEST_HOOK", "hold:5000", 1);
  const auto start = Clock::now();
  // Gives up at about two seconds rather than the five the hook holds, and reaps the decoder.
  EXPECT_EQ(client.prepare(kWide).error(), "decode timed out");
  const double waited = seconds_since(start);
  EXPECT_GE(waited, 1.95);
  EXPECT_LT(waited, 2.8);
  EXPECT_TRUE(no_children());
}

}  // namespace
}  // namespace orvane::decode_client
