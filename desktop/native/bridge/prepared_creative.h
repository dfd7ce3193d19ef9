// What creative preparation hands to the show closure: the plain values of ov_show_image.
#pragma once

#include <string>

#include "desktop/native/bridge/creative_image.h"
#include "desktop/native/bridge/native_text.h"

namespace orvane::bridge {

// An empty text, which always can reach the native layer.
inline NativeText empty_native_text() { return *NativeText::from(std::string()); }

// Empty texts until filled, so that a task can give one as its result (Asio default-constructs
// the result of a task that ends with an exception).
struct PreparedCreative {
  CreativeImage image;  // none when the creative has no image
  NativeText placement = empty_native_text();
  NativeText headline = empty_native_text();
  NativeText background = empty_native_text();  // "#" and six hexadecimal digits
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
