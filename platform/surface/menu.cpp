/*
 * Items are made only by their menu and keep a reference to it; each change of an item's title or
 * enabled state, and each added item or separator, ends in the menu's changed, which calls its
 * single observer.
 */
#include "platform/surface/menu.h"

#include <utility>

namespace orvane::surface {

MenuItem::MenuItem(Menu& menu, std::string title, Action action, bool enabled, bool separator)
    : menu_(menu),
      title_(std::move(title)),
      action_(std::move(action)),
      enabled_(enabled),
      separator_(separator) {}

void MenuItem::set_title(std::string title) {
  // Setting the same value again tells no one.
  if (title == title_) return;
  title_ = std::move(title);
  menu_.changed();
}

void MenuItem::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  menu_.changed();
}

void MenuItem::choose() const {
  // An item with an empty action does nothing when chosen.
  if (separator_ || !enabled_ || !action_) return;
  action_();
}

MenuItem& Menu::add_item(std::string title, Action action, bool enabled) {
  // Made with new because the constructor is private and only Menu is its friend.
  items_.push_back(std::unique_ptr<MenuItem>(
      new MenuItem(*this, std::move(title), std::move(action), enabled, false)));
  changed();
  // Items live on the heap, so this reference survives the vector growing.
  return *items_.back();
}

void Menu::add_separator() {
  // A separator has an empty title, no action and is disabled; find skips it.
  items_.push_back(std::unique_ptr<MenuItem>(new MenuItem(*this, {}, {}, false, true)));
  changed();
}

const MenuItem* Menu::find(std::string_view title) const {
  for (const auto& item : items_) {
    if (!item->is_separator() && item->title() == title) return item.get();
  }
  return nullptr;
}

void Menu::set_change_observer(std::function<void()> observer) { observer_ = std::move(observer); }

void Menu::changed() const {
  if (observer_) observer_();
}

}  // namespace orvane::surface
