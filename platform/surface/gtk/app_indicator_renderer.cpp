#include "platform/surface/gtk/app_indicator_renderer.h"

#include "platform/surface/gtk/gtk_menu.h"
#include "platform/surface/gtk/gtk_window_renderer.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <system_error>
#include <utility>

namespace orvane::surface {
namespace {

// Decodes the PNG, scales it to its size in points and writes it to path; false when the bytes
// do not decode or the file cannot be written.
bool write_icon(const Image& image, const std::filesystem::path& path) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return false;
  bool written = false;
  if (gdk_pixbuf_loader_write(loader, image.png.data(), image.png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    int width = image.size.width > 0 ? static_cast<int>(image.size.width) : 0;
    int height = image.size.height > 0 ? static_cast<int>(image.size.height) : 0;
    GdkPixbuf* scaled = decoded && width > 0 && height > 0
                            ? gdk_pixbuf_scale_simple(decoded, width, height, GDK_INTERP_BILINEAR)
                            : (decoded ? GDK_PIXBUF(g_object_ref(decoded)) : nullptr);
    if (scaled) {
      written = gdk_pixbuf_save(scaled, path.c_str(), "png", nullptr, nullptr);
      g_object_unref(scaled);
    }
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return written;
}

// Without a StatusNotifier host the library would fall back to an old X tray icon, whose code
// path crashes inside the library; the item then simply stays unshown, as the menu-bar slot
// reports it unavailable.
GtkStatusIcon* no_fallback(AppIndicator*) { return nullptr; }
void no_unfallback(AppIndicator*, GtkStatusIcon*) {}

AppIndicator* new_indicator_without_fallback(const std::string& id) {
  auto* indicator_class = static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE));
  indicator_class->fallback = no_fallback;
  indicator_class->unfallback = no_unfallback;
  AppIndicator* indicator =
      app_indicator_new(id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  g_type_class_unref(indicator_class);
  return indicator;
}

}  // namespace

AppIndicatorRenderer::AppIndicatorRenderer(const std::string& id, std::filesystem::path icon_dir)
    : indicator_(new_indicator_without_fallback(id)), icon_dir_(std::move(icon_dir)), id_(id) {
  app_indicator_set_icon_theme_path(indicator_, icon_dir_.c_str());
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
}

AppIndicatorRenderer::~AppIndicatorRenderer() {
  g_object_unref(indicator_);
  if (gtk_menu_) {
    gtk_widget_destroy(gtk_menu_);
    g_object_unref(gtk_menu_);
  }
  if (!icon_name_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(icon_dir_ / (icon_name_ + ".png"), ignored);
  }
}

std::unique_ptr<WindowRenderer> AppIndicatorRenderer::make_button_window_renderer() {
  return make_gtk_window_renderer(true);
}

void AppIndicatorRenderer::render(const StatusItem& item) {
  const StatusButton* button = item.button();
  render_icon(button);
  app_indicator_set_title(indicator_, button ? button->tooltip().c_str() : "");
  app_indicator_set_label(indicator_, button ? button->title().c_str() : "", "");
  // The bar's menu never takes the clicks of the strip, which has a window of its own: a menu
  // detached for a strip stays in the bar, so the tray offers the controls beside the strip.
  render_menu(item.menu() ? item.menu() : shown_menu_);
  app_indicator_set_status(
      indicator_, item.visible() ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

void AppIndicatorRenderer::render_icon(const StatusButton* button) {
  std::shared_ptr<const Image> image = button ? button->image() : nullptr;
  std::string description = button ? button->accessibility_label() : std::string();
  if (image == shown_image_ && description == icon_description_) return;
  if (image != shown_image_) {
    std::error_code ignored;
    if (!icon_name_.empty()) std::filesystem::remove(icon_dir_ / (icon_name_ + ".png"), ignored);
    icon_name_.clear();
    // A new name for every image: hosts cache icons by name.
    std::string name = id_ + "-status-" + std::to_string(++icon_serial_);
    if (image && write_icon(*image, icon_dir_ / (name + ".png"))) icon_name_ = std::move(name);
    shown_image_ = std::move(image);
  }
  icon_description_ = std::move(description);
  app_indicator_set_icon_full(indicator_, icon_name_.c_str(), icon_description_.c_str());
}

bool AppIndicatorRenderer::menu_shape_matches(const Menu* menu) const {
  if (!gtk_menu_ || menu != shown_menu_.get()) return false;
  return menu == nullptr || menu->size() == gtk_items_.size();
}

void AppIndicatorRenderer::render_menu(const std::shared_ptr<Menu>& menu) {
  // Rebuilt only when another menu is attached: the menu being chosen from must stay alive
  // while its own action changes its titles.
  if (!menu_shape_matches(menu.get())) build_menu(menu);
  if (!menu) return;
  for (std::size_t i = 0; i < gtk_items_.size(); ++i) {
    const MenuItem& item = menu->item(i);
    if (item.is_separator()) continue;
    GtkMenuItem* widget = GTK_MENU_ITEM(gtk_items_[i]);
    const char* label = gtk_menu_item_get_label(widget);
    if (!label || item.title() != label) gtk_menu_item_set_label(widget, item.title().c_str());
    if (gtk_widget_get_sensitive(gtk_items_[i]) != item.enabled()) {
      gtk_widget_set_sensitive(gtk_items_[i], item.enabled());
    }
  }
}

void AppIndicatorRenderer::build_menu(const std::shared_ptr<Menu>& menu) {
  GtkWidget* old_menu = gtk_menu_;
  // A StatusNotifierItem always carries a menu: with none attached it carries an empty one.
  static const Menu empty;
  gtk_menu_ = build_gtk_menu(menu ? *menu : empty, gtk_items_);
  g_object_ref_sink(gtk_menu_);
  app_indicator_set_menu(indicator_, GTK_MENU(gtk_menu_));
  shown_menu_ = menu;
  if (old_menu) {
    gtk_widget_destroy(old_menu);
    g_object_unref(old_menu);
  }
}

}  // namespace orvane::surface
