#include "platform/surface/headless_driver.h"

#include <algorithm>
#include <utility>

namespace orvane::surface {

// Counts renders and keeps the driver's list of live items.
class HeadlessDriver::Renderer : public StatusItemRenderer {
 public:
  explicit Renderer(HeadlessDriver& driver) : driver_(driver) {}
  ~Renderer() override { std::erase(driver_.items_, item_); }

  void render(const StatusItem& item) override {
    item_ = &item;
    ++driver_.renders_;
  }

 private:
  HeadlessDriver& driver_;
  const StatusItem* item_ = nullptr;
};

HeadlessDriver::HeadlessDriver() = default;
HeadlessDriver::~HeadlessDriver() = default;

std::unique_ptr<StatusItem> HeadlessDriver::make_status_item(std::string autosave_name) {
  auto item = std::make_unique<StatusItem>(std::move(autosave_name),
                                           std::make_unique<Renderer>(*this), gives_button_);
  items_.push_back(item.get());
  return item;
}

std::optional<std::filesystem::path> HeadlessDriver::run_save_panel(const SavePanel& panel) {
  save_panels_.push_back(panel);
  return save_choice_;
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
  if (!chosen || !chosen->enabled()) return false;
  chosen->choose();
  return true;
}

}  // namespace orvane::surface
