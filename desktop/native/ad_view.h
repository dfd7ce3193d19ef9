#pragma once

#include <memory>
#include <string>

#include "desktop/native/presentation_context.h"
#include "platform/surface/bitmap.h"
#include "platform/surface/geometry.h"
#include "platform/surface/view.h"

namespace orvane::native {

// A creative view that tells its host how to draw the background behind it.
class OVAdTransitionAppearance {
 public:
  virtual ~OVAdTransitionAppearance() = default;
  virtual surface::Color transitionBackgroundColor() const = 0;
  virtual double transitionCornerRadius() const = 0;
};

// The sizes of the two forms, in points.
struct PlacementLayout {
  surface::Size frame;
  double square;  // side of the icon square
  double square_x;
  double headline_size;
  double headline_top;
  double headline_right_margin;
  double monogram_size;
  double background_radius;

  static const PlacementLayout card;
  static const PlacementLayout strip;
};

// One placement's creative: the icon square, the headline, the sponsored label and, on a
// card, the close glyph; it takes clicks once its host has settled.
class OVAdView : public surface::View, public OVAdTransitionAppearance {
 public:
  struct Creative {
    std::string headline;
    std::string placement;
    surface::Color color;
    std::shared_ptr<const surface::Bitmap> image;  // at its pixel size in points
    bool cover = false;
    bool card = false;
    bool darkText = false;
  };

  OVAdView(Creative creative, PresentationContext& context);

  const Creative& creative() const { return creative_; }
  const PlacementLayout& sizes() const {
    return creative_.card ? PlacementLayout::card : PlacementLayout::strip;
  }

  surface::Color transitionBackgroundColor() const override { return creative_.color; }
  double transitionCornerRadius() const override { return sizes().background_radius; }

  void draw(surface::DisplayList& out) override;
  void mouse_down(surface::Point point) override;
  void right_mouse_down(surface::Point point) override;
  bool accessibility_perform_press() override;
  bool accessibility_perform_cancel() override;

 private:
  // The host settled (asked first) and the ready time has come.
  bool clicks_open();
  bool window_visible() const;

  Creative creative_;
  PresentationContext& context_;
};

}  // namespace orvane::native
