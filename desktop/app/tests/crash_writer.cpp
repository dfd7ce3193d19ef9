// The child of the crash-consistency test: writes the saved record, the session (through the
// native layer's Keychain functions) and the log in a loop, numbering each round, until it is
// killed. Arguments: the data folder, "memory" or "secret-service".
//
// It starts once and then serves the test's kills: for each first round's number the test
// writes on standard input (one a line), it forks a writer, which writes its process id on
// standard output as its loop begins. At the test's next line (it has killed the writer) it
// reaps the writer, so that the id stays the writer's until then, and writes how it ended:
// "killed" or "ended N". A fork of this idle process is the fresh writer a new process would
// be, without the start of a new program, which took most of the test's time.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include "desktop/account/session_store.h"
#include "desktop/native/native_drivers.h"
#include "desktop/shell/diagnostic_log.h"
#include "desktop/shell/saved_record.h"
#include "platform/runtime/real_clock.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace {

using namespace orvane;

// The writer's loop, from `round` on; ends only when it cannot write.
int write_rounds(const std::filesystem::path& folder, const std::string& store,
                 std::uint64_t round) {
  // No store given: the native layer's own, the Secret Service item.
  std::shared_ptr<secrets::Store> keychain;
  if (store == "memory") keychain = std::make_shared<secrets::MemoryStore>();
  native::install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                                  std::make_unique<system::HeadlessDriver>(), keychain});
  runtime::RealClock clock;
  const std::filesystem::path log_path = folder / "delivery.log";
  shell::DiagnosticLog log(log_path, shell::load_log_lines(log_path), clock);
  const std::filesystem::path record_path = folder / shell::kSavedRecordFileName;

  const std::string began = std::to_string(::getpid()) + "\n";
  if (::write(STDOUT_FILENO, began.data(), began.size()) != static_cast<ssize_t>(began.size())) {
    return 3;
  }
  // Long lines, so that the log passes its rewrite size within a few hundred rounds.
  const std::string padding(400, 'x');
  for (;; ++round) {
    const shell::Saved saved{"crash-device", "crash-account", core::default_preferences(), round};
    if (!shell::write_saved_record(record_path, saved)) return 4;
    const account::Session session{"access-" + std::to_string(round), "refresh", round,
                                   "https://crash.test"};
    if (!account::save_session_to_keychain(session)) return 5;
    log.append("round " + std::to_string(round) + " " + padding + " end");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: crash_writer FOLDER memory|secret-service\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string store = argv[2];
  for (std::string line; std::getline(std::cin, line);) {
    const std::uint64_t round = std::stoull(line);
    const pid_t writer = ::fork();
    if (writer < 0) return 6;
    if (writer == 0) _exit(write_rounds(folder, store, round));
    if (!std::getline(std::cin, line)) return 0;
    int status = 0;
    if (::waitpid(writer, &status, 0) != writer) return 7;
    const std::string ended =
        WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
            ? "killed\n"
            : "ended " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
    if (::write(STDOUT_FILENO, ended.data(), ended.size()) != static_cast<ssize_t>(ended.size())) {
      return 3;
    }
  }
  return 0;
}
