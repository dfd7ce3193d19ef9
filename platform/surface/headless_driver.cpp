/*
 * A Driver that draws nothing, for tests. Its nested renderers report each status item and window
 * back to the driver's lists. The driver answers screen, scale and visibility from test-set
 * fields, and records every sound, URL, panel and popped menu. The test's clock drives animations
 * through the render context, which the driver installs on construction and removes on
 * destruction.
 */
#include "platform/surface/headless_driver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/surface/render_context.h"

namespace orvane::surface {

// Counts renders and keeps the driver's list of live items.
class HeadlessDriver::Renderer : public StatusItemRenderer {
 public:
  explicit Renderer(HeadlessDriver& driver) : driver_(driver) {}
  // On destruction, removes the item this renderer last rendered from the driver's list, so
  // status_item stops finding it.
  ~Renderer() override { std::erase(driver_.items_, item_); }

  void render(const StatusItem& item) override {
    item_ = &item;
    ++driver_.renders_;
  }
  std::unique_ptr<WindowRenderer> make_button_window_renderer() override {
    return driver_.make_window_renderer();
  }

 private:
  HeadlessDriver& driver_;
  const StatusItem* item_ = nullptr;
};

// Keeps the driver's list of live windows and answers with the driver's settings.
class HeadlessDriver::Windows : public WindowRenderer {
 public:
  explicit Windows(HeadlessDriver& driver) : driver_(driver) {}
  ~Windows() override { std::erase(driver_.windows_, window_); }

  void update(const Window& window) override {
    // Only the first update registers the window; later updates leave the list as it is.
    if (window_) return;
    window_ = &window;
    driver_.windows_.push_back(window_);
  }
  bool occlusion_visible() const override { return driver_.windows_unoccluded_; }
  std::optional<Screen> screen() const override { return driver_.main_screen_; }
  double backing_scale_factor() const override { return driver_.window_scale_; }
  void pop_up_menu(std::shared_ptr<Menu> menu, Point point) override {
    driver_.popped_menus_.push_back({std::move(menu), point});
  }

 private:
  HeadlessDriver& driver_;
  const Window* window_ = nullptr;
};

HeadlessDriver::HeadlessDriver() {
  Screen screen;
  screen.frame = {{0, 0}, {1440, 900}};
  // The visible frame leaves out a 32-point panel at the top: 900 - 32 = 868.
  screen.visible_frame = {{0, 32}, {1440, 868}};
  main_screen_ = screen;
  // The driver is registered as the owner, so the destructor removes exactly this context. Media
  // time is read from the test's clock, and nothing is posted through it.
  install_render_context({.owner = this, .media_time = [this] { return media_time_; }, .post = {}});
}

HeadlessDriver::~HeadlessDriver() { remove_render_context(this); }

std::unique_ptr<StatusItem> HeadlessDriver::make_status_item(std::string autosave_name) {
  auto item = std::make_unique<StatusItem>(std::move(autosave_name),
                                           std::make_unique<Renderer>(*this), gives_button_);
  items_.push_back(item.get());
  return item;
}

std::unique_ptr<WindowRenderer> HeadlessDriver::make_window_renderer() {
  return std::make_unique<Windows>(*this);
}

std::optional<Bitmap> HeadlessDriver::snapshot(const View& view, double scale) {
  // The size is what matters here: the pixels stay transparent.
  int width = static_cast<int>(std::ceil(scale * view.bounds().size.width));
  int height = static_cast<int>(std::ceil(scale * view.bounds().size.height));
  // A zero or negative size gives no bitmap.
  if (width <= 0 || height <= 0) return std::nullopt;
  return Bitmap{width, height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
}

void HeadlessDriver::run_frame() {
  // Iterates over a copy because a completion callback may close a window, and that renderer's
  // destructor then erases the window from windows_.
  auto windows = windows_;
  for (const Window* window : windows) {
    window->content_view()->layer()->finish_completed_animations(media_time_);
  }
  run_posted_events();
}

std::optional<std::filesystem::path> HeadlessDriver::run_save_panel(const SavePanel& panel) {
  save_panels_.push_back(panel);
  // With no answers queued, every panel counts as a cancel. The last answer is never removed, so
  // it repeats for every later panel.
  if (save_choices_.empty()) return std::nullopt;
  std::optional<std::filesystem::path> choice = save_choices_.front();
  if (save_choices_.size() > 1) save_choices_.erase(save_choices_.begin());
  return choice;
}

bool HeadlessDriver::open_url(const std::string& url) {
  opened_urls_.push_back(url);
  return open_answer_;
}

StatusItem* HeadlessDriver::status_item(std::string_view autosave_name) const {
  auto found = std::find_if(items_.begin(), items_.end(), [&](const StatusItem* item) {
    return item->autosave_name() == autosave_name;
  });
  return found == items_.end() ? nullptr : *found;
}

bool HeadlessDriver::choose(std::string_view autosave_name, std::string_view title) {
  StatusItem* item = status_item(autosave_name);
  if (!item || !item->menu()) return false;
  // Held for the choice: the action may detach the menu from the item.
  std::shared_ptr<Menu> menu = item->menu();
  const MenuItem* chosen = menu->find(title);
  // A missing or disabled item counts as not chosen, and no action runs.
  if (!chosen || !chosen->enabled()) return false;
  chosen->choose();
  return true;
}

}  // namespace orvane::surface
