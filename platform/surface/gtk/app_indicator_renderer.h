#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface/status_item.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace orvane::surface {

// Shows a status item as a StatusNotifierItem. The bar draws only an icon and a label, so the
// item's length and the button's subviews are not shown in it: the subviews (the strip) go to
// the button's own small window; the tooltip becomes the item's title and the accessibility
// label the icon's description. The icon is written as a PNG into
// icon_dir (a private folder), which the item names as its icon theme path. The item keeps the
// last menu attached while none is (the strip, in its own window, needs no click of the bar).
class AppIndicatorRenderer : public StatusItemRenderer {
 public:
  AppIndicatorRenderer(const std::string& id, std::filesystem::path icon_dir);
  ~AppIndicatorRenderer() override;
  AppIndicatorRenderer(const AppIndicatorRenderer&) = delete;
  AppIndicatorRenderer& operator=(const AppIndicatorRenderer&) = delete;

  void render(const StatusItem& item) override;
  std::unique_ptr<WindowRenderer> make_button_window_renderer() override;

 private:
  void render_icon(const StatusButton* button);
  void render_menu(const std::shared_ptr<Menu>& menu);
  bool menu_shape_matches(const Menu* menu) const;
  void build_menu(const std::shared_ptr<Menu>& menu);

  AppIndicator* indicator_;
  std::filesystem::path icon_dir_;
  std::string id_;
  int icon_serial_ = 0;
  std::shared_ptr<const Image> shown_image_;
  std::string icon_name_;
  std::string icon_description_;
  GtkWidget* gtk_menu_ = nullptr;
  std::vector<GtkWidget*> gtk_items_;
  std::shared_ptr<Menu> shown_menu_;  // keeps the items the menu's signals point at alive
};

}  // namespace orvane::surface
