#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/surface/image.h"
#include "platform/surface/menu.h"
#include "platform/surface/view.h"
#include "platform/surface/window.h"

namespace orvane::surface {

class StatusItem;

// Shows a status item on screen; a driver makes one for each item and is told after every
// change of the item, its button or its attached menu.
class StatusItemRenderer {
 public:
  virtual ~StatusItemRenderer() = default;
  virtual void render(const StatusItem& item) = 0;
  // Shows the window of the item's button: the strip laid over the bar. A renderer that shows
  // no strip gives null.
  virtual std::unique_ptr<WindowRenderer> make_button_window_renderer() { return nullptr; }
};

// The clickable part of a status item: an image or a title, a tooltip, an accessibility label,
// and views laid over it (the strip). The button sits in a window of its own, the bar's part
// for this item: in the top panel's band (else the bottom panel's) at the right end of the main
// screen's work area, outside it (at the screen's top edge when neither panel reserves a band),
// as wide as the item and one bar thick (or the band's height, when thinner), shown while the
// item is visible.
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

  const std::vector<std::shared_ptr<View>>& subviews() const { return view().subviews(); }
  void add_subview(std::shared_ptr<View> view);
  void remove_all_subviews();

  // The button as a view (its bounds, hidden state and subviews) and its window.
  View& view() const { return *window_.content_view(); }
  Rect bounds() const { return view().bounds(); }
  Window& window() { return window_; }
  const Window& window() const { return window_; }

 private:
  friend class StatusItem;
  StatusButton(StatusItem& item, std::unique_ptr<WindowRenderer> window_renderer);
  // Places the window from the item's length and the screen, shown while the item is visible.
  void place(double length, bool item_visible);
  // Moves the window to where the item's length and the screen put it now.
  void move_to_band(double length);

  StatusItem& item_;
  std::string title_;
  std::shared_ptr<const Image> image_;
  std::string tooltip_;
  std::string accessibility_label_;
  Window window_;
};

// An item in the system status bar. It has a button unless the bar could not give one, and
// opens its attached menu when clicked.
class StatusItem {
 public:
  // The length of an item that is as wide as its content.
  static constexpr double variable_length = -1;
  // The bar's thickness, and the width of an item of variable length (its icon).
  static constexpr double thickness = 24;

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
  // The button's window moved to the band the screen has now, if that changed since the item
  // was last laid out (the work area changes without telling the item).
  void follow_screen();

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
