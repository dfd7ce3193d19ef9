#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/surface/bitmap.h"
#include "platform/surface/image.h"
#include "platform/surface/view.h"
#include "platform/system/driver.h"

namespace orvane::native {

// What the placement views and their host ask of the native layer that shows them. Main
// thread only; the layer outlives every view it made.
class PresentationContext {
 public:
  virtual ~PresentationContext() = default;

  virtual double media_time() = 0;
  // The ready time of the current creative: clicks and visibility count from then on.
  virtual double clicks_allowed_after() = 0;
  virtual void set_clicks_allowed_after(double media_time) = 0;
  virtual std::shared_ptr<const surface::Image> status_icon() = 0;

  // A click on a placement (signal 0 follows).
  virtual void placement_clicked(const std::string& placement) = 0;
  // The person closed the card (signal 0 follows).
  virtual void card_closed() = 0;
  // A right click on the strip: the controls menu under the status button.
  virtual void show_controls_menu() = 0;

  // A transition settled (signal 0).
  virtual void creative_settled() = 0;
  virtual system::MotionFacts motion() = 0;
  // The main screen's scale, 0 when there is none.
  virtual double main_screen_scale() = 0;
  virtual std::optional<surface::Bitmap> snapshot(const surface::View& view, double scale) = 0;
};

}  // namespace orvane::native
