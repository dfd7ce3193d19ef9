// What creative preparation hands to the show closure: the plain values of ov_show_image.
#pragma once

#include "desktop/native/bridge/creative_image.h"
#include "desktop/native/bridge/native_text.h"

namespace orvane::bridge {

struct PreparedCreative {
  CreativeImage image;  // none when the creative has no image
  NativeText placement;
  NativeText headline;
  NativeText background;  // "#" and six hexadecimal digits
  bool card = false;
  bool cover = false;
  bool sound = false;
  bool dark_text = false;
};

// A test placement: drawn as a preview, without an image.
struct TestPlacement {
  NativeText placement;
  NativeText headline;
  NativeText background;
  bool card = false;
  bool sound = false;
  bool dark_text = false;
};

}  // namespace orvane::bridge
