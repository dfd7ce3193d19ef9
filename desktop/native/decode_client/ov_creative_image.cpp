/*
 * Gives the C interface one process-wide DecodeClient, built on first use with the pinned decoder
 * and the main-thread check; prepare results cross as released handles or null, and
 * shut_down_creative_decoder ends that client's decoder.
 */
#include "desktop/native/ov.h"

#include <exception>

#include "desktop/native/decode_client/decode_client.h"
#include "desktop/native/decode_client/pinned_decoder.h"

namespace orvane::decode_client {
namespace {

DecodeClient& creative_decoder() {
  static DecodeClient client(pinned_decoder_identity(), is_process_main_thread);
  return client;
}

}  // namespace

void shut_down_creative_decoder() { creative_decoder().shut_down(); }

}  // namespace orvane::decode_client

extern "C" ov_creative_image* ov_prepare_creative_image(const uint8_t* bytes, size_t length) {
  using namespace orvane::decode_client;
  try {
    // A null pointer goes on as an empty span, whatever length says. Any exception becomes null,
    // because none may cross the C boundary.
    auto image = creative_decoder().prepare({bytes, bytes == nullptr ? 0 : length});
    return image ? image->release() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

extern "C" void ov_release_creative_image(ov_creative_image* image) { delete image; }
