// Parses a realistic mix of URLs (url_mix.txt) with platform/url. url_parse_node.mjs times Node's
// built-in URL on the same mix; compare time_per_url with its ns/url.
// Run: cmake --preset release && cmake --build --preset release --target url_parse_bench,
// then build/release/bench/url_parse_bench and node bench/url_parse_node.mjs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/url/url.h"

namespace {

std::vector<std::string> load_mix() {
  std::ifstream in(ORVANE_URL_MIX);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void BM_ParseUrlMix(benchmark::State& state) {
  const std::vector<std::string> mix = load_mix();
  if (mix.empty()) {
    state.SkipWithError("url_mix.txt is empty or missing");
    return;
  }
  for (auto _ : state) {
    for (const std::string& input : mix) benchmark::DoNotOptimize(orvane::url::parse(input));
  }
  const auto parsed = static_cast<double>(state.iterations() * mix.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(parsed));
  state.counters["time_per_url"] =
      benchmark::Counter(parsed, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseUrlMix);

void BM_ParseRelativeToBase(benchmark::State& state) {
  const std::optional<orvane::url::Url> base = orvane::url::parse("https://example.com/a/b/c");
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvane::url::parse("../d/e?x=1#y", &*base));
  }
}
BENCHMARK(BM_ParseRelativeToBase);

}  // namespace

BENCHMARK_MAIN();
