// The ArtDecoder round trip, warm: the client's whole prepare() (validation, the gate, the
// socket to the decoder process and the thumbnail back) against the same validation and
// thumbnail decode in this process. Prints the p50 and p99 of each, in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "decoder-service/decode.h"
#include "decoder-service/png_rules.h"
#include "decoder-service/test_support/png_writer.h"
#include "decoder-service/wire.h"
#include "desktop/native/decode_client/decode_client.h"
#include "desktop/native/decode_client/pinned_decoder.h"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

// The test build runs every benchmark once (--benchmark_min_time=0): a few rounds then.
int rounds = 300;

template <typename Body>
std::vector<double> timed(Body body) {
  for (int i = 0; i < std::min(rounds, 10); ++i) body();  // warm: decoder running, caches hot
  std::vector<double> micros;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    body();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::ranges::sort(micros);
  return micros;
}

void print(const char* name, const std::vector<double>& micros) {
  std::printf("%s p50 %.1f us p99 %.1f us\n", name, micros[micros.size() / 2],
              micros[micros.size() * 99 / 100]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--benchmark_min_time=0") rounds = 2;
  const auto png = decoder_service::testing::encode_png(
      decoder_service::testing::random_image(512, 512, 1), {.filters = {4}});
  decode_client::DecodeClient client(
      {.path = ORVANE_ART_DECODER, .digest = decode_client::kPinnedDecoderSha256},
      [] { return false; });
  if (!client.prepare(png)) {
    std::fprintf(stderr, "the decoder refused the worst-case creative\n");
    return 1;
  }
  print("round-trip", timed([&] {
          if (!client.prepare(png)) std::abort();
        }));
  print("in-process", timed([&] {
          std::uint32_t width = 0, height = 0;
          if (!ov_creative_validate_png(png.data(), png.size(), &width, &height)) std::abort();
          if (!decoder_service::decode_thumbnail(png, width, height,
                                                 decoder_service::kMaxPixelSize)) {
            std::abort();
          }
        }));
  client.shut_down();
  return 0;
}
