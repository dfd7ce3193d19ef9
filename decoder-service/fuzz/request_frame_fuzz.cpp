// ArtDecoder's request reader on an arbitrary byte stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decoder-service/request_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::decoder_service;
  MemorySource source({data, size});
  // Reads frames back to back until read_request fails.
  for (;;) {
    const auto request = read_request(source);
    if (!request) break;
    // An oversized length must come back as an error, never as a request.
    if (request->png.size() > kMaxPngLength) std::abort();
  }
  return 0;
}
