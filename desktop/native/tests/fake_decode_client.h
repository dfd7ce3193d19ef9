#pragma once

#include <optional>

#include "desktop/native/decode_client/creative_image.h"

namespace orvane::native {

struct FakeDecodeClient {
  // What the next preparations give (a copy each), or null for a failed preparation.
  std::optional<ov_creative_image> next;
  int prepared = 0;
  int released = 0;
};

FakeDecodeClient& fake_decode_client();

}  // namespace orvane::native
