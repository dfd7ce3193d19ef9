#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/surface/image.h"
#include "platform/surface/menu.h"
#include "platform/surface/view.h"

namespace orvane::surface {

class StatusItem;

// Shows a status item on screen; a driver makes one for each item and is told after every
// change of the item, its button or its attached menu.
class StatusItemRenderer {
 public:
  virtual ~StatusItemRenderer() = default;
  virtual void render(const StatusItem& item) = 0;
};

// The clickable part of a status item: an image or a title, a tooltip, an accessibility label,
// and views laid over it (the strip).
class StatusButton {
 public:
  StatusButton(const StatusButton&) = delete;
  StatusButton& operator=(const StatusButton&) = delete;

  const std::string& title() const { return title_; }
  void set_title(std::string title);
  const std::shared_ptr<const Image>& image() const { return image_; }
  void set_image(std::shared_ptr<const Image> image);
  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip(std::string tooltip);
  const std::string& accessibility_label() const { return accessibility_label_; }
  void set_accessibility_label(std::string label);

  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void add_subview(std::shared_ptr<View> view);
  void remove_all_subviews();

 private:
  friend class StatusItem;
  explicit StatusButton(StatusItem& item) : item_(item) {}

  StatusItem& item_;
  std::string title_;
  std::shared_ptr<const Image> image_;
  std::string tooltip_;
  std::string accessibility_label_;
  std::vector<std::shared_ptr<View>> subviews_;
};

// An item in the system status bar. It has a button unless the bar could not give one, and
// opens its attached menu when clicked.
class StatusItem {
 public:
  // The length of an item that is as wide as its content.
  static constexpr double variable_length = -1;

  StatusItem(std::string autosave_name, std::unique_ptr<StatusItemRenderer> renderer,
             bool has_button);
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;
  ~StatusItem();

  const std::string& autosave_name() const { return autosave_name_; }
  StatusButton* button() { return button_.get(); }
  const StatusButton* button() const { return button_.get(); }

  double length() const { return length_; }
  void set_length(double length);
  bool visible() const { return visible_; }
  void set_visible(bool visible);
  const std::shared_ptr<Menu>& menu() const { return menu_; }
  // Attaches a menu (null detaches it); the item follows the menu's changes while attached.
  void set_menu(std::shared_ptr<Menu> menu);

 private:
  friend class StatusButton;
  void changed();

  std::string autosave_name_;
  std::unique_ptr<StatusItemRenderer> renderer_;
  std::unique_ptr<StatusButton> button_;
  double length_ = variable_length;
  bool visible_ = false;
  std::shared_ptr<Menu> menu_;
};

}  // namespace orvane::surface
