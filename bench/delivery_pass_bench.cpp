// CPU time of one delivery-engine pass's decisions (menu response, eligibility, server-check
// resets and the waiting reason), without the main-thread round trip that a real pass awaits.
// "eligible": nothing to wait for; "locked": the reason table runs to rule 7; "alternating":
// the reason changes every pass, so the current reason is replaced each time.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "desktop/delivery/engine_core.h"
#include "desktop/native/codes.h"

namespace {

using namespace orvane;
using namespace orvane::delivery;
namespace bit = native::NativeStatus;

constexpr std::uint32_t kReady =
    bit::awake | bit::unlocked | bit::recently_active | bit::menu_bar_available;

core::Preferences enabled_preferences() {
  core::Preferences preferences = core::default_preferences();
  preferences.enabled = true;
  preferences.quiet = true;  // 22 to 8: the hour test runs
  return preferences;
}

void run_passes(benchmark::State& state, std::uint32_t first, std::uint32_t second) {
  EngineCore core(3);
  const core::Preferences preferences = enabled_preferences();
  const NativeSample sample{.status = first};
  PassConditions conditions{.local_hour = 12, .generation = 3};
  std::uint64_t pass = 0;
  for (auto _ : state) {
    const std::uint32_t status = (pass & 1) ? second : first;
    const MenuResponse response = respond_to_menu(sample, {});
    conditions.now_ms = pass * 500;
    conditions.status = status;
    const PassFlags flags = core.decide(preferences, conditions);
    const auto reason = core.reason_to_wait(preferences, conditions, flags);
    if (reason) core.waiting_reason().change_to(*reason);
    benchmark::DoNotOptimize(response);
    benchmark::DoNotOptimize(flags);
    benchmark::DoNotOptimize(reason);
    ++pass;
  }
}

void BM_PassEligible(benchmark::State& state) { run_passes(state, kReady, kReady); }
void BM_PassLocked(benchmark::State& state) {
  run_passes(state, kReady & ~bit::unlocked, kReady & ~bit::unlocked);
}
void BM_PassAlternating(benchmark::State& state) {
  run_passes(state, kReady & ~bit::unlocked, kReady & ~bit::recently_active);
}

BENCHMARK(BM_PassEligible);
BENCHMARK(BM_PassLocked);
BENCHMARK(BM_PassAlternating);

}  // namespace

BENCHMARK_MAIN();
