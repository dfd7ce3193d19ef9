#include "platform/surface/status_item.h"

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

void StatusButton::add_subview(std::shared_ptr<View> view) {
  subviews_.push_back(std::move(view));
  item_.changed();
}

void StatusButton::remove_all_subviews() {
  // Moved out first, so a view whose destruction reaches the button sees an empty list.
  auto removed = std::exchange(subviews_, {});
  item_.changed();
}

StatusItem::StatusItem(std::string autosave_name, std::unique_ptr<StatusItemRenderer> renderer,
                       bool has_button)
    : autosave_name_(std::move(autosave_name)), renderer_(std::move(renderer)) {
  if (has_button) button_.reset(new StatusButton(*this));
  changed();
}

StatusItem::~StatusItem() {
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
  if (menu_) menu_->set_change_observer({});
  menu_ = std::move(menu);
  if (menu_) menu_->set_change_observer([this] { changed(); });
  changed();
}

void StatusItem::changed() {
  if (renderer_) renderer_->render(*this);
}

}  // namespace orvane::surface
