#pragma once

#include <memory>

#include "platform/surface/window.h"

namespace orvane::native {

// The card's window: it never takes keyboard focus and never becomes the main window.
class OVPanel : public surface::Window {
 public:
  using surface::Window::Window;
  bool can_become_key() const override { return false; }
  bool can_become_main() const override { return false; }
};

}  // namespace orvane::native
