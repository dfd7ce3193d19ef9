// The client's reply reader and the completion on an arbitrary byte stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "desktop/native/decode_client/decode_completion.h"
#include "desktop/native/decode_client/reply_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::decode_client;
  orvane::decoder_service::MemorySource source({data, size});
  auto reply = read_reply(source);
  if (!reply) return 0;
  if (reply->pixels.size() > orvane::decoder_service::kMaxReplyPixelBytes) std::abort();
  if (reply->refusal && !reply->pixels.empty()) std::abort();
  // Expecting the size the reply claims, so that everything else about it is judged.
  const std::uint32_t width = reply->width;
  const std::uint32_t height = reply->height;
  OVCreativeDecodeCompletion completion(width, height);
  const bool valid = completion.finish_reply_with_pixels(std::move(reply->pixels), width, height);
  const auto snapshot = completion.snapshot();
  if (valid != snapshot.replied ||
      (valid && (width < 1 || width > 144 || height < 1 || height > 144 ||
                 snapshot.pixels.size() != std::size_t{width} * height * 4))) {
    std::abort();
  }
  return 0;
}
