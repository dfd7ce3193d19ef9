#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/surface/bitmap.h"
#include "platform/surface/geometry.h"
#include "platform/surface/image.h"

namespace orvane::surface {

// The system font at a size in points.
struct Font {
  enum class Weight { regular, medium, bold };
  double size = 13;
  Weight weight = Weight::regular;
  bool operator==(const Font&) const = default;
};

// What a view draws, recorded in order and painted later by the driver (in the view's own
// coordinates, origin at the top left).
namespace draw {
struct Save {};
struct Restore {};
// Narrows drawing to a rectangle with rounded corners, until the matching Restore.
struct ClipRoundedRect {
  Rect rect;
  double radius = 0;
};
struct FillRoundedRect {
  Rect rect;
  double radius = 0;
  Color color;
};
// The whole bitmap, scaled into the rectangle, drawn over what is there.
struct Bitmap {
  std::shared_ptr<const surface::Bitmap> bitmap;
  Rect rect;
};
// The whole image (decoded from its PNG bytes), scaled into the rectangle.
struct Image {
  std::shared_ptr<const surface::Image> image;
  Rect rect;
};
// One line of text from the rectangle's top left; with truncate_tail, text too wide for the
// rectangle ends in an ellipsis.
struct Text {
  std::string text;
  Rect rect;
  Font font;
  Color color;
  bool truncate_tail = false;
};
}  // namespace draw

using DrawCommand = std::variant<draw::Save, draw::Restore, draw::ClipRoundedRect,
                                 draw::FillRoundedRect, draw::Bitmap, draw::Image, draw::Text>;
using DisplayList = std::vector<DrawCommand>;

}  // namespace orvane::surface
