// A stand-in for the decode client: tests decide what preparation gives and count releases.

#include "desktop/native/tests/fake_decode_client.h"

namespace orvane::native {

FakeDecodeClient& fake_decode_client() {
  static FakeDecodeClient fake;
  return fake;
}

}  // namespace orvane::native

extern "C" ov_creative_image* ov_prepare_creative_image(const uint8_t*, size_t) {
  auto& fake = orvane::native::fake_decode_client();
  ++fake.prepared;
  return fake.next ? new ov_creative_image(*fake.next) : nullptr;
}

extern "C" void ov_release_creative_image(ov_creative_image* image) {
  if (image) ++orvane::native::fake_decode_client().released;
  delete image;
}
