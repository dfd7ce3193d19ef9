#pragma once

#include <atomic>
#include <optional>

#include "desktop/native/decode_client/creative_image.h"

namespace orvane::native {

struct FakeDecodeClient {
  // What the next preparations give (a copy each), or null for a failed preparation.
  std::optional<ov_creative_image> next;
  // Preparations and releases may run on worker threads while a test reads the counts.
  std::atomic<int> prepared = 0;
  std::atomic<int> released = 0;

  // Tests start afresh by assigning a new one (`fake_decode_client() = {}`).
  FakeDecodeClient& operator=(const FakeDecodeClient& other) {
    next = other.next;
    prepared = other.prepared.load();
    released = other.released.load();
    return *this;
  }
};

FakeDecodeClient& fake_decode_client();

}  // namespace orvane::native
