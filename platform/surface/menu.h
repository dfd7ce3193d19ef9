#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::surface {

// What a menu item does when chosen (the target and action of the item, bound together).
using Action = std::function<void()>;

class Menu;

class MenuItem {
 public:
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& title() const { return title_; }
  void set_title(std::string title);
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool is_separator() const { return separator_; }

  // What choosing the item does: runs its action, unless it is disabled or a separator.
  void choose() const;

 private:
  friend class Menu;
  MenuItem(Menu& menu, std::string title, Action action, bool enabled, bool separator);

  Menu& menu_;
  std::string title_;
  Action action_;
  bool enabled_;
  bool separator_;
};

// A menu of items in order. Items are never removed, so references to them stay valid for the
// menu's life. Automatic enabling is never done: an item is enabled exactly when set so.
class Menu {
 public:
  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  MenuItem& add_item(std::string title, Action action, bool enabled);
  void add_separator();

  std::size_t size() const { return items_.size(); }
  const MenuItem& item(std::size_t index) const { return *items_[index]; }
  // The first non-separator item with this title, or null.
  const MenuItem* find(std::string_view title) const;

  // The one party told after every change of the menu or of an item (the status item the menu
  // is attached to); an empty function clears it.
  void set_change_observer(std::function<void()> observer);

 private:
  friend class MenuItem;
  void changed() const;

  std::vector<std::unique_ptr<MenuItem>> items_;
  std::function<void()> observer_;
};

}  // namespace orvane::surface
