// ArtDecoder as the client starts it: what the process holds (descriptors, signals) whatever
// the application had, and that it ends with the application. Cases that change the test
// process itself (a seccomp filter, adopting orphans) run in a forked copy of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "decoder-service/test_support/png_writer.h"
#include "desktop/native/decode_client/decoder_process.h"
#include "desktop/native/decode_client/pinned_decoder.h"
#include "desktop/native/decode_client/reply_frame.h"

namespace orvane::decode_client {
namespace {

namespace fs = std::filesystem;

const auto kImage = decoder_service::testing::encode_png(
    decoder_service::testing::random_image(64, 32, 5), {.filters = {0}});

// This thread's children, from /proc.
std::vector<pid_t> children_of_this_thread() {
  std::ifstream list("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  std::vector<pid_t> children;
  for (pid_t pid; list >> pid;) children.push_back(pid);
  return children;
}

// The decoder `process` starts, once it has answered a decode (so it runs the verified program
// with the descriptors it keeps); -1 when it never answers.
pid_t started_decoder(DecoderProcess& process) {
  auto connection = process.connect({ORVANE_ART_DECODER, kPinnedDecoderSha256});
  if (!connection || !write_request(connection->get(), kImage)) return -1;
  decoder_service::SocketSource source(connection->get());
  const auto children = children_of_this_thread();
  if (!read_reply(source) || children.size() != 1) return -1;
  return children.front();
}

// What each descriptor of `pid` refers to.
std::map<int, std::string> descriptors(pid_t pid) {
  std::map<int, std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    found[std::stoi(entry.path().filename())] = fs::read_symlink(entry.path(), error).string();
  }
  return found;
}

std::string status_field(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":\t")) return line.substr(name.size() + 2);
  }
  return "";
}

TEST(DecoderProcess, StandardStreamsAreDevNull) {
  DecoderProcess process;
  const pid_t decoder = started_decoder(process);
  ASSERT_GT(decoder, 0);
  auto held = descriptors(decoder);
  for (int stream : {0, 1, 2}) EXPECT_EQ(held[stream], "/dev/null") << "descriptor " << stream;
  EXPECT_TRUE(held[3].starts_with("socket:"));
}

TEST(DecoderProcess, SignalsStartAtTheirDefaults) {
  // The calling thread ignores SIGPIPE and blocks SIGUSR1, as an application thread may.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  sigset_t blocked;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR1);
  sigset_t previous_mask;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask), 0);
  DecoderProcess process;
  const pid_t decoder = started_decoder(process);
  ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);

  ASSERT_GT(decoder, 0);
  EXPECT_EQ(status_field(decoder, "SigIgn"), "0000000000000000");
  EXPECT_EQ(status_field(decoder, "SigBlk"), "0000000000000000");
}

std::string link_of(int fd) {
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
}

struct WithoutCloseRange {
  std::string name;
  bool closing_fails_too;  // closing the application's descriptor one by one fails as well
};

void PrintTo(const WithoutCloseRange& c, std::ostream* out) { *out << c.name; }

class WithoutCloseRangeTest : public ::testing::TestWithParam<WithoutCloseRange> {};

// In the forked copy: close_range answers ENOSYS, as on kernels before 5.9. The descriptor
// the application left open across exec must not reach a decoder: either it is closed, or no
// decoder starts.
[[noreturn]] void start_without_close_range(bool closing_fails_too) {
  int ends[2];
  if (::pipe(ends) != 0) _exit(2);
  // Well above the descriptors the child lays out, and inherited by any exec.
  const int leaked = ::fcntl(ends[0], F_DUPFD, 100);
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  int failed = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(close_range), 0);
  if (closing_fails_too) {
    failed |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EIO), SCMP_SYS(close), 1,
                               SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(leaked)));
  }
  if (leaked < 0 || failed != 0 || seccomp_load(filter) != 0) _exit(2);
  const std::string leaked_link = link_of(leaked);
  DecoderProcess process;
  const pid_t decoder = started_decoder(process);
  bool leaked_into_decoder = false;
  if (decoder > 0) {
    for (const auto& [fd, link] : descriptors(decoder)) leaked_into_decoder |= link == leaked_link;
  }
  process.stop();
  if (closing_fails_too) {
    if (decoder > 0) std::fputs("a decoder started though a descriptor stayed open\n", stderr);
    _exit(decoder > 0 ? 1 : 0);
  }
  if (decoder <= 0) std::fputs("no decoder started\n", stderr);
  if (leaked_into_decoder) std::fputs("the decoder holds the application's pipe\n", stderr);
  _exit(decoder > 0 && !leaked_into_decoder ? 0 : 1);
}

TEST_P(WithoutCloseRangeTest, NoDescriptorOfTheApplicationReachesADecoder) {
  EXPECT_EXIT(start_without_close_range(GetParam().closing_fails_too), ::testing::ExitedWithCode(0),
              "");
}

INSTANTIATE_TEST_SUITE_P(Kernels, WithoutCloseRangeTest,
                         ::testing::Values(WithoutCloseRange{"one_by_one", false},
                                           WithoutCloseRange{"one_by_one_fails", true}),
                         [](const auto& info) { return info.param.name; });

// In the forked copy, which adopts orphans: an application stand-in starts a decoder, forks a
// helper that keeps all its descriptors (the control socket among them) and ends. The decoder
// never sees the end of its control socket, yet must end with the application.
[[noreturn]] void outlive_the_application() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) _exit(2);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) _exit(2);
  const pid_t application = ::fork();
  if (application == 0) {
    DecoderProcess process;
    const pid_t pids[2] = {started_decoder(process), ::fork()};
    if (pids[1] == 0) {
      ::pause();
      _exit(0);
    }
    (void)!::write(report[1], pids, sizeof pids);
    _exit(0);
  }
  ::close(report[1]);
  pid_t pids[2] = {-1, -1};
  const bool reported = ::read(report[0], pids, sizeof pids) == sizeof pids;
  ::waitpid(application, nullptr, 0);
  const auto [decoder, helper] = pids;
  if (!reported || decoder <= 0 || helper <= 0) _exit(3);
  const int decoder_fd = ::pidfd_open(decoder, 0);
  pollfd ended{decoder_fd, POLLIN, 0};
  // Bounded, so that a decoder that lives on fails the test instead of hanging it.
  const bool died = ::poll(&ended, 1, 5000) == 1;
  siginfo_t info{};
  if (!died) ::pidfd_send_signal(decoder_fd, SIGKILL, nullptr, 0);
  ::waitid(P_PIDFD, decoder_fd, &info, WEXITED);
  ::kill(helper, SIGKILL);
  ::waitpid(helper, nullptr, 0);
  if (!died) std::fputs("the decoder outlived the application\n", stderr);
  _exit(died && info.si_code == CLD_KILLED && info.si_status == SIGKILL ? 0 : 1);
}

TEST(DecoderProcess, EndsWithTheApplicationThoughItsControlSocketStaysOpen) {
  EXPECT_EXIT(outlive_the_application(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane::decode_client
