// Sole ownership of a decoded creative image: whoever holds the handle last releases it, once,
// whether that is an unread blocking-job result, a prepared creative never shown, or the show.
#pragma once

#include <memory>

#include "desktop/native/ov.h"

namespace orvane::delivery {

struct ReleaseCreativeImage {
  void operator()(ov_creative_image* image) const { ov_release_creative_image(image); }
};

using CreativeImageHandle = std::unique_ptr<ov_creative_image, ReleaseCreativeImage>;

}  // namespace orvane::delivery
