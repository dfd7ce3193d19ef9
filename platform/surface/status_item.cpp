/*
 * A status item owns its renderer, an optional button, its length, visibility and attached menu.
 * Every setter of the item and of its button, and every change of the attached menu, ends in
 * StatusItem::changed, which first places the button's window and then asks the renderer to render
 * the item. The button owns a borderless, floating, non-activating window whose content view
 * carries its subviews. Placing the window uses panel_band to find the strip a panel reserves and
 * sets the window frame only when it differs. follow_screen moves the window without rendering.
 */
#include "platform/surface/status_item.h"

#include <algorithm>
#include <utility>

namespace orvane::surface {

void StatusButton::set_title(std::string title) {
  title_ = std::move(title);
  item_.changed();
}

void StatusButton::set_image(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  item_.changed();
}

void StatusButton::set_tooltip(std::string tooltip) {
  tooltip_ = std::move(tooltip);
  item_.changed();
}

void StatusButton::set_accessibility_label(std::string label) {
  accessibility_label_ = std::move(label);
  item_.changed();
}

StatusButton::StatusButton(StatusItem& item, std::unique_ptr<WindowRenderer> window_renderer)
    : item_(item),
      window_(Rect{{0, 0}, {StatusItem::thickness, StatusItem::thickness}},
              WindowStyle{.non_activating = true,
                          .titled = false,
                          .opaque = false,
                          .has_shadow = false,
                          .floating = true,
                          .hides_on_deactivate = false,
                          .all_spaces = true},
              std::move(window_renderer)) {}

void StatusButton::add_subview(std::shared_ptr<View> subview) {
  view().add_subview(std::move(subview));
  item_.changed();
}

void StatusButton::remove_all_subviews() {
  view().remove_all_subviews();
  item_.changed();
}

void StatusButton::place(double length, bool item_visible) {
  move_to_band(length);
  // The window is ordered front or out only when its visibility must change; otherwise it is told
  // its content may have changed.
  if (item_visible != window_.visible()) {
    item_visible ? window_.order_front_regardless() : window_.order_out();
  } else {
    window_.changed();  // the subviews may have changed
  }
}

void StatusButton::move_to_band(double length) {
  // An item of variable length, -1, is one thickness wide: 24 points.
  double width = length == StatusItem::variable_length ? StatusItem::thickness : length;
  Rect frame{{0, 0}, {width, StatusItem::thickness}};
  if (auto screen = window_.screen()) {
    // A status notifier item learns nothing of where its tray is, so the strip takes a panel's
    // band: the top panel's, else the bottom panel's, never the work area, where maximised
    // windows keep their controls. At the screen's top edge only when neither band exists
    // (the slot then reads unavailable).
    const Rect band = panel_band(*screen);
    double band_top = screen->frame.min_y(), inset = 0;
    if (!band.is_empty()) {
      // A band 32 tall gives a height of 24 and an inset of 4, centring it; a band 20 tall gives
      // 20 and 0.
      frame.size.height = std::min(StatusItem::thickness, band.size.height);
      band_top = band.min_y();
      inset = (band.size.height - frame.size.height) / 2;
    }
    // Right-aligned to the work area: a right edge of 1920 with width 24 puts the window at x
    // 1896.
    frame.origin = {screen->visible_frame.max_x() - width, band_top + inset};
  }
  if (frame != window_.frame()) window_.set_frame(frame);
}

StatusItem::StatusItem(std::string autosave_name, std::unique_ptr<StatusItemRenderer> renderer,
                       bool has_button)
    : autosave_name_(std::move(autosave_name)), renderer_(std::move(renderer)) {
  if (has_button) {
    // Made with new because the constructor is private; with no renderer the window gets no window
    // renderer.
    button_.reset(
        new StatusButton(*this, renderer_ ? renderer_->make_button_window_renderer() : nullptr));
  }
  // Renders once at construction, so the starting state (hidden, variable length) reaches the
  // renderer.
  changed();
}

StatusItem::~StatusItem() {
  // The menu may outlive this item, and its observer captures this item.
  if (menu_) menu_->set_change_observer({});
}

void StatusItem::set_length(double length) {
  length_ = length;
  changed();
}

void StatusItem::set_visible(bool visible) {
  visible_ = visible;
  changed();
}

void StatusItem::set_menu(std::shared_ptr<Menu> menu) {
  // The old menu stops reporting to this item before the new one is attached.
  if (menu_) menu_->set_change_observer({});
  menu_ = std::move(menu);
  if (menu_) menu_->set_change_observer([this] { changed(); });
  changed();
}

void StatusItem::follow_screen() {
  if (button_) button_->move_to_band(length_);
}

void StatusItem::changed() {
  if (button_) button_->place(length_, visible_);
  if (renderer_) renderer_->render(*this);
}

}  // namespace orvane::surface
