// A prepared creative image, owned by one holder at a time: whichever holder is dropped last
// (the unread preparation result, a creative not yet handed on, the show closure) releases it.
#pragma once

#include <memory>

#include "desktop/native/ov.h"

namespace orvane::bridge {

struct ReleaseCreativeImage {
  void operator()(ov_creative_image* image) const { ov_release_creative_image(image); }
};

using CreativeImage = std::unique_ptr<ov_creative_image, ReleaseCreativeImage>;

}  // namespace orvane::bridge
