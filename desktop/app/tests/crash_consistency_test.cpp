// Crash consistency: a child process writes the saved record, the session and the log in a
// loop and is killed with SIGKILL at seeded random points. After every kill each of them holds
// what it held before the child began or a whole later write (never empty, torn or
// unreadable), and start-up then succeeds on what is left. The one exception is the log's line
// being appended as the kill came: the kernel may stop that write between pages, so the line may
// be cut short, and the lines after it must still be whole.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "desktop/account/session_text.h"
#include "desktop/app/setup.h"
#include "desktop/native/native_drivers.h"
#include "desktop/shell/data_folder.h"
#include "desktop/shell/diagnostic_log.h"
#include "desktop/shell/saved_record.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/secrets/memory_store.h"
#include "platform/secrets/secret_service_store.h"
#include "platform/secrets/tests/private_keyring.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

extern char** environ;

namespace orvane::desktop {
namespace {

using namespace std::chrono_literals;
using testing_support::read_file;

constexpr unsigned kSeed = 36;
constexpr std::string_view kBackend = "https://crash.test";
// A child is killed this long at most after its loop began: a forked writer takes a little
// longer over its first rounds than a new program did; at this length its kills cover at least
// as many rounds as a new program's did at 15 ms.
constexpr auto kLongestRun = 25ms;

// The round each store holds: the child numbers every write it makes.
struct Rounds {
  std::uint64_t record = 0;
  std::optional<std::uint64_t> session;  // none where the parent cannot see the store
  // None once a rewrite kept only lines without a round (start-up's rewrite of filler).
  std::optional<std::uint64_t> log;
};

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether `line` is the start of a round line the writer was appending: a time, two spaces,
// "round N", the padding and " end", cut anywhere before its end.
bool cut_short_round_line(std::string_view line) {
  if (line.empty()) return false;
  const std::size_t gap = line.find("  ");
  const std::string_view time = line.substr(0, gap);
  if (time.find_first_not_of("0123456789-T:.+") != std::string_view::npos) return false;
  if (gap == std::string_view::npos) return true;
  std::string_view rest = line.substr(gap + 2);
  constexpr std::string_view kRound = "round ";
  if (rest.size() < kRound.size()) return kRound.starts_with(rest);
  if (!rest.starts_with(kRound)) return false;
  rest.remove_prefix(kRound.size());
  rest.remove_prefix(std::min(rest.find_first_not_of("0123456789"), rest.size()));
  if (rest.empty()) return true;
  if (!rest.starts_with(' ')) return false;
  rest.remove_prefix(1);
  rest.remove_prefix(std::min(rest.find_first_not_of('x'), rest.size()));
  return std::string_view(" end").starts_with(rest) && rest != " end";
}

// The round of the log's last whole round line; every other line must be whole too (a round or
// filler line that ends as it was written, or one of start-up's own) or a round line cut short.
testing::AssertionResult last_logged_round(const std::string& text,
                                           std::optional<std::uint64_t>& round) {
  if (text.empty()) return testing::AssertionFailure() << "log: empty";
  std::optional<std::uint64_t> last;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (cut_short_round_line(line)) continue;
    const std::size_t gap = line.find("  ");
    if (gap == std::string::npos) return testing::AssertionFailure() << "log line: " << line;
    const std::string_view message = std::string_view(line).substr(gap + 2);
    if (message.starts_with("app started") || message.starts_with("no saved Keychain") ||
        message.starts_with("session restored") || message.starts_with("filler ")) {
      if (!message.starts_with("filler ") || message.ends_with(" end")) continue;
    }
    const std::size_t space = message.find(' ', 6);
    const auto value = message.starts_with("round ") && space != std::string_view::npos &&
                               message.ends_with(" end")
                           ? number(message.substr(6, space - 6))
                           : std::nullopt;
    if (!value) return testing::AssertionFailure() << "log line: " << line;
    last = value;
  }
  round = last;
  return testing::AssertionSuccess();
}

// The writer program, started once; each kill is of a fresh fork of it (see crash_writer.cpp).
class Writers {
 public:
  Writers(const std::filesystem::path& folder, const char* store) {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const std::string folder_text = folder.string();
    char* argv[] = {const_cast<char*>(ORVANE_CRASH_WRITER), const_cast<char*>(folder_text.c_str()),
                    const_cast<char*>(store), nullptr};
    if (posix_spawn(&pid_, ORVANE_CRASH_WRITER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }
  ~Writers() {
    ::close(input_);  // it ends at the end of its input
    ::close(output_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;

  bool send(const std::string& text) {
    const std::string line = text + "\n";
    return pid_ > 0 &&
           ::write(input_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  // Its next line, or none when it ended or gave none within a limit that only ends a hang.
  std::optional<std::string> line() {
    std::string text;
    for (char c = 0;;) {
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, 60'000) != 1 || ::read(output_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return text;
      text += c;
    }
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

class CrashConsistency : public ::testing::Test {
 protected:
  // A fresh native layer over headless drivers and `keychain` (none: the Secret Service item).
  void install(std::shared_ptr<secrets::Store> keychain) {
    native::install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                                    std::make_unique<system::HeadlessDriver>(),
                                    std::move(keychain)});
  }

  // Round 0 of everything, so that each kill has an old content to keep.
  void write_round_zero(secrets::Store* session_store) {
    create_data_folder(folder).value();
    ASSERT_TRUE(shell::write_saved_record(
        record_path(), {"crash-device", "crash-account", core::default_preferences(), 0}));
    std::ofstream(log_path()) << "2026-01-01T00:00:00+00:00  round 0 end\n";
    if (session_store) {
      auto text = account::write_session_text({"access-0", "refresh", 0, std::string(kBackend)});
      ASSERT_TRUE(session_store->write(*text));
    }
  }

  // Whole filler lines past the rewrite size, so that the child's first line rewrites the log.
  void fill_log_past_rewrite_size() {
    std::ofstream log(log_path(), std::ios::app);
    const std::string filler =
        "2026-01-01T00:00:00+00:00  filler " + std::string(400, 'f') + " end\n";
    for (auto size = std::filesystem::file_size(log_path()); size <= shell::kLogFileRewriteAbove;
         size += filler.size()) {
      log << filler;
    }
  }

  // Starts a writer at `first_round`, waits for its loop to begin and kills it after `delay`.
  testing::AssertionResult kill_writer(Writers& writers, std::uint64_t first_round,
                                       std::chrono::microseconds delay) {
    if (!writers.send(std::to_string(first_round))) return testing::AssertionFailure() << "send";
    const std::optional<std::string> began = writers.line();
    const std::optional<std::uint64_t> pid = began ? number(*began) : std::nullopt;
    if (pid) {
      std::this_thread::sleep_for(delay);
      ::kill(static_cast<pid_t>(*pid), SIGKILL);
    }
    if (!writers.send("killed")) return testing::AssertionFailure() << "send";
    const std::optional<std::string> ended = pid ? writers.line() : began;
    if (!pid || ended != "killed") {
      return testing::AssertionFailure()
             << "the writer ended by itself: " << ended.value_or("no answer");
    }
    return testing::AssertionSuccess();
  }

  // What each store holds now; a failure for anything unreadable or torn.
  testing::AssertionResult read_rounds(secrets::Store* session_store, Rounds& rounds) {
    const auto record = shell::read_saved_record(read_file(record_path()));
    if (!record || record->device_id != "crash-device") {
      return testing::AssertionFailure() << "record: " << read_file(record_path());
    }
    rounds.record = record->last_ad_shown_at_ms;
    if (auto logged = last_logged_round(read_file(log_path()), rounds.log); !logged) return logged;
    if (session_store) {
      auto text = session_store->read();
      if (!text) return testing::AssertionFailure() << "session unreadable";
      auto session = account::read_session_text(*text);
      if (!session || session->access_token != "access-" + std::to_string(session->expires_at)) {
        return testing::AssertionFailure() << "session unreadable or torn";
      }
      rounds.session = session->expires_at;
    }
    return testing::AssertionSuccess();
  }

  // Each store kept its old round or took a new one (from `first` on); within a round the
  // child writes the record, then the session, then the log.
  static testing::AssertionResult old_or_new(const Rounds& before, const Rounds& after,
                                             std::uint64_t first) {
    auto kept_or_new = [first](std::optional<std::uint64_t> old, std::optional<std::uint64_t> now) {
      return now == old || (now && *now >= first);
    };
    const std::uint64_t session = after.session.value_or(after.record);
    const std::uint64_t log = after.log.value_or(0);
    if (!kept_or_new(before.record, after.record) || !kept_or_new(before.log, after.log) ||
        !kept_or_new(before.session, after.session) ||
        (session >= first && session > after.record) || (log >= first && log > session)) {
      return testing::AssertionFailure()
             << "rounds before " << before.record << "/" << before.session.value_or(0) << "/"
             << before.log.value_or(0) << ", after " << after.record << "/"
             << after.session.value_or(0) << "/" << log << ", first new " << first;
    }
    return testing::AssertionSuccess();
  }

  // Start-up on what the kill left; a restored session must be the one the store holds.
  testing::AssertionResult start_up(const Rounds& rounds) {
    auto state =
        build_started_state(app, {.data_folder = folder,
                                  .endpoints = {.backend = {std::string(kBackend), "key", ""}},
                                  .clock = &clock,
                                  .executor = tasks.get_executor(),
                                  .engine_executor = tasks.get_executor(),
                                  .status_icon = {}});
    if (!state) return testing::AssertionFailure() << "start-up failed: " << state.error();
    const auto& session = (*state)->session_cache.try_lock().value()->session;
    if (rounds.session && (!session || session->expires_at != *rounds.session)) {
      return testing::AssertionFailure() << "start-up did not restore the stored session";
    }
    return testing::AssertionSuccess();
  }

  // `kills` rounds of: fill the log, start the writer, kill it, check the stores and start up.
  void kill_repeatedly(const char* store, int kills, secrets::Store* session_store) {
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<std::int64_t> delay(
        0, std::chrono::microseconds(kLongestRun).count());
    Rounds rounds;
    ASSERT_TRUE(read_rounds(session_store, rounds));
    Writers writers(folder, store);
    int survived = 0;
    for (int kill = 0; kill < kills; ++kill) {
      SCOPED_TRACE("kill " + std::to_string(kill) + " of seed " + std::to_string(kSeed));
      fill_log_past_rewrite_size();
      const std::uint64_t first =
          std::max({rounds.record, rounds.session.value_or(0), rounds.log.value_or(0)}) + 1;
      ASSERT_TRUE(kill_writer(writers, first, std::chrono::microseconds(delay(random))));
      Rounds after;
      ASSERT_TRUE(read_rounds(session_store, after));
      ASSERT_TRUE(old_or_new(rounds, after, first));
      ASSERT_TRUE(start_up(after));
      // Start-up writes the record back and logs, which may rewrite the log.
      ASSERT_TRUE(read_rounds(session_store, rounds));
      ASSERT_EQ(rounds.record, after.record);
      ++survived;
    }
    std::printf("%s store: %d kills survived of %d made; last round %llu\n", store, survived, kills,
                static_cast<unsigned long long>(rounds.record));
  }

  std::filesystem::path record_path() const { return folder / shell::kSavedRecordFileName; }
  std::filesystem::path log_path() const { return folder / "delivery.log"; }

  testing_support::TempDir home;
  std::filesystem::path folder = home.path() / "com.orvane.desktop";
  asio::io_context tasks;
  runtime::ManualClock clock{tasks};
  std::shared_ptr<shell::testing::HeadlessApp> app =
      std::make_shared<shell::testing::HeadlessApp>();
};

TEST_F(CrashConsistency, TheRecordAndTheLogSurviveKillsWithTheSessionInMemory) {
  install(std::make_shared<secrets::MemoryStore>());
  write_round_zero(nullptr);
  kill_repeatedly("memory", 200, nullptr);
}

TEST_F(CrashConsistency, TheRecordTheLogAndTheSecretServiceItemSurviveKills) {
  auto keyring = PrivateKeyring::start();
  if (!keyring) GTEST_SKIP() << "no Secret Service could be started: " << keyring.error();
  install(nullptr);
  secrets::SecretServiceStore store({"com.orvane.desktop", "supabase-session"}, "orvane session",
                                    5000ms);
  write_round_zero(&store);
  kill_repeatedly("secret-service", 100, &store);
}

}  // namespace
}  // namespace orvane::desktop
