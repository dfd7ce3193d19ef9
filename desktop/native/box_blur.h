#pragma once

#include <optional>

#include "platform/surface/bitmap.h"

namespace orvane::native {

// The side of the blur kernel at a scale: ceil(scale x 4.4), made odd (5, 9, 15 at 1, 2, 3).
int blur_kernel_side(double scale);

// Three k x k box convolutions of the image, each reading edge pixels beyond the border
// (extended edges, no tiling): the soft copy of a transition. Each pass is separable and costs
// the same per pixel whatever k is (running sums). None when the image is malformed or the
// buffers cannot be had. Hand-written: no image library on the platform offers box
// convolution with extended edges on premultiplied RGBA.
std::optional<surface::Bitmap> box_blur(const surface::Bitmap& image, int kernel_side);

}  // namespace orvane::native
