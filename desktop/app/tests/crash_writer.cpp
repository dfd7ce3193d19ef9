// The child of the crash-consistency test: writes the saved record, the session (through the
// native layer's Keychain functions) and the log in a loop, numbering each round, until it is
// killed. Arguments: the data folder, "memory" or "secret-service", the first round's number.
// One byte on standard output says that the loop has begun.
#include <unistd.h>

#include <cstdio>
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

int main(int argc, char** argv) {
  using namespace orvane;
  if (argc != 4) {
    std::fputs("usage: crash_writer FOLDER memory|secret-service FIRST_ROUND\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string store = argv[2];
  std::uint64_t round = std::stoull(argv[3]);

  // No store given: the native layer's own, the Secret Service item.
  std::shared_ptr<secrets::Store> keychain;
  if (store == "memory") keychain = std::make_shared<secrets::MemoryStore>();
  native::install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                                  std::make_unique<system::HeadlessDriver>(), keychain});
  runtime::RealClock clock;
  const std::filesystem::path log_path = folder / "delivery.log";
  shell::DiagnosticLog log(log_path, shell::load_log_lines(log_path), clock);
  const std::filesystem::path record_path = folder / shell::kSavedRecordFileName;

  if (::write(STDOUT_FILENO, "r", 1) != 1) return 3;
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
