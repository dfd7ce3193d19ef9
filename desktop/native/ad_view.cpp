/*
 * Draws one placement's creative as a display list and turns mouse and accessibility input into
 * calls on the presentation context. The creative's card flag picks the card or strip layout,
 * which fixes the frame at construction and every size used in drawing. A press or left click
 * counts only through clicks_open, which first asks the host view to update its settlement, then
 * needs the host settled and the media time past the context's click threshold. The right-click
 * controls menu and the accessibility cancel action skip that check.
 */
#include "desktop/native/ad_view.h"

#include <algorithm>

#include "desktop/native/ad_host_view.h"
#include "platform/surface/window.h"

namespace orvane::native {

using surface::Font;
using surface::Rect;
namespace draw = surface::draw;

// Fields in declaration order: frame, square, square_x, headline_size, headline_top,
// headline_right_margin, monogram_size, background_radius; a card is 360 by 88 with a 48-point
// square 16 from the left.
const PlacementLayout PlacementLayout::card{{360, 88}, 48, 16, 14, 36, 30, 28, 16};
const PlacementLayout PlacementLayout::strip{{280, 24}, 18, 6, 12, 4, 24, 13, 6};

OVAdView::OVAdView(Creative creative, PresentationContext& context)
    : View(
          Rect{{0, 0}, creative.card ? PlacementLayout::card.frame : PlacementLayout::strip.frame}),
      creative_(std::move(creative)),
      context_(context) {
  // Only a card offers a cancel action, which matches accessibility_perform_cancel refusing on a
  // strip.
  accessibility() = {.element = true,
                     .role = "button",
                     .label = "Sponsored: " + creative_.headline,
                     .help = "Open the reviewed offer inside orvane.",
                     .cancel_action = creative_.card};
}

void OVAdView::draw(surface::DisplayList& out) {
  const PlacementLayout& layout = sizes();
  const double width = bounds().size.width, height = bounds().size.height;
  const double s = layout.square, x0 = layout.square_x;
  // Centred vertically: at the default frame heights the square's top is (88 − 48) / 2 = 20 on a
  // card and (24 − 18) / 2 = 3 on a strip.
  const Rect square{{x0, (height - s) / 2}, {s, s}};
  const surface::Color white{1, 1, 1, 1};

  out.push_back(draw::Save{});
  // The clip cuts a covering image that overflows the square at the rounded corners; the radius is
  // a quarter of the side, 12 on a card.
  out.push_back(draw::ClipRoundedRect{square, s / 4});
  out.push_back(draw::FillRoundedRect{square, s / 4, {1, 1, 1, 0.16}});
  // A zero width or height is skipped, since both scale ratios divide by it.
  if (creative_.image && creative_.image->width > 0 && creative_.image->height > 0) {
    double w = creative_.image->width, h = creative_.image->height;
    // Cover fills the square and crops, fit shows the whole image: a 96×48 image in a 48 square
    // scales by max(0.5, 1) = 1, drawn 96×48 at x offset −24, or by min = 0.5, drawn 48×24 at y
    // offset 12.
    double scale = creative_.cover ? std::max(s / w, s / h) : std::min(s / w, s / h);
    out.push_back(draw::Bitmap{creative_.image,
                               {{x0 + (s - w * scale) / 2, square.origin.y + (s - h * scale) / 2},
                                {w * scale, h * scale}}});
  } else if (auto icon = context_.status_icon()) {
    out.push_back(draw::Image{icon, square});
  } else {
    out.push_back(draw::Text{
        "O", square.inset(s / 4, 1), {layout.monogram_size, Font::Weight::bold}, white, false});
  }
  // Restore ends the clip, so the text drawn next is not cut to the square.
  out.push_back(draw::Restore{});

  const surface::Color text = creative_.darkText ? surface::Color{0, 0, 0, 1} : white;
  // The headline starts 10 points right of the square: 16 + 48 + 10 = 74 on a card, where the
  // sponsored label also starts, and 6 + 18 + 10 = 34 on a strip.
  const double headline_x = x0 + s + 10;
  // The width is what remains after the right margin: 360 − 74 − 36 = 250 on a card, 280 − 34 − 4
  // = 242 on a strip.
  out.push_back(draw::Text{
      creative_.headline,
      {{headline_x, layout.headline_top}, {width - headline_x - layout.headline_right_margin, 22}},
      {layout.headline_size, Font::Weight::medium},
      text,
      true});
  if (creative_.card) {
    out.push_back(draw::Text{
        "SPONSORED · orvane", {{74, 18}, {235, 14}}, {10, Font::Weight::regular}, text, false});
    // The close glyph sits in the top-right corner that mouse_down treats as the close area.
    out.push_back(
        draw::Text{"×", {{width - 27, 8}, {20, 20}}, {17, Font::Weight::regular}, text, false});
  } else {
    out.push_back(
        draw::Text{"Ad", {{width - 22, 6}, {20, 12}}, {10, Font::Weight::regular}, text, false});
  }
}

bool OVAdView::clicks_open() {
  auto* host = dynamic_cast<OVAdHostView*>(superview());
  if (!host) return false;
  host->updateSettlement();
  // updateSettlement runs before settled() is read, so a transition whose ready time has just
  // passed counts at this click.
  return host->settled() && context_.media_time() >= context_.clicks_allowed_after();
}

bool OVAdView::window_visible() const {
  const surface::Window* shown_in = window();
  return shown_in && shown_in->visible();
}

void OVAdView::mouse_down(surface::Point point) {
  if (!clicks_open()) return;
  // The close area is the top-right 32 by 32 points (x beyond 328 on a card); a click anywhere
  // else on a card, and every click on a strip, opens the placement.
  if (creative_.card && point.x > bounds().size.width - 32 && point.y < 32) {
    context_.card_closed();
  } else {
    context_.placement_clicked(creative_.placement);
  }
}

void OVAdView::right_mouse_down(surface::Point) {
  if (!creative_.card) context_.show_controls_menu();
}

bool OVAdView::accessibility_perform_press() {
  // A press also needs the window shown, unlike a mouse click, which can only arrive on a visible
  // window.
  if (!clicks_open() || !window_visible()) return false;
  context_.placement_clicked(creative_.placement);
  return true;
}

bool OVAdView::accessibility_perform_cancel() {
  if (!creative_.card || !window_visible()) return false;
  context_.card_closed();
  return true;
}

}  // namespace orvane::native
