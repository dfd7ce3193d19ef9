#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface/driver.h"

namespace orvane::surface {

// A driver that shows nothing: every object stays inspectable, and tests play the person
// (menu choices, clicks, the save panel's answer), the screen and the clock. Animations end
// and their stop callbacks run only when the test runs a frame.
//
// The driver is handed to its owner while tests keep a pointer to it; it must outlive nothing
// but the items and windows it made (the owner destroys those first).
class HeadlessDriver : public Driver {
 public:
  HeadlessDriver();
  ~HeadlessDriver() override;

  std::unique_ptr<StatusItem> make_status_item(std::string autosave_name) override;
  std::unique_ptr<WindowRenderer> make_window_renderer() override;
  std::optional<Screen> main_screen() override { return main_screen_; }
  double media_time() const override { return media_time_; }
  std::optional<Bitmap> snapshot(const View& view, double scale) override;
  void play_sound(const std::string& name) override { sounds_.push_back(name); }
  std::optional<std::filesystem::path> run_save_panel(const SavePanel& panel) override;
  bool open_url(const std::string& url) override;
  void activate_application() override { ++activations_; }

  // --- the test's side ---

  // The item made with this autosave name and still alive, or null.
  StatusItem* status_item(std::string_view autosave_name) const;
  // How often the items were rendered in all (each change renders once).
  int renders() const { return renders_; }
  // Chooses the item with this title in the menu attached to the named status item, as the
  // person would: nothing happens when there is no such item or it is disabled. Gives whether
  // an enabled item was found.
  bool choose(std::string_view autosave_name, std::string_view title);
  // A left or right click at a point of the view.
  static void click(View& view, Point point) { view.mouse_down(point); }
  static void right_click(View& view, Point point) { view.right_mouse_down(point); }

  // Whether the next status items get a button (default true).
  void set_gives_button(bool gives) { gives_button_ = gives; }
  // The main screen (default 1440 x 900 with a 32-point panel at the top), or none.
  void set_main_screen(std::optional<Screen> screen) { main_screen_ = screen; }
  // The scale that windows report (default 1; 0 means they cannot tell).
  void set_window_scale(double scale) { window_scale_ = scale; }
  // Whether shown windows can be seen (default true).
  void set_windows_unoccluded(bool unoccluded) { windows_unoccluded_ = unoccluded; }

  void set_media_time(double seconds) { media_time_ = seconds; }
  // One frame at the current media time: every animation of the live windows (status buttons
  // included) that has reached its end is removed, then the posted work runs.
  void run_frame();
  // The windows made and still alive (status buttons' windows included), in order.
  const std::vector<const Window*>& windows() const { return windows_; }
  // Menus popped up so far, with where.
  struct PoppedMenu {
    std::shared_ptr<Menu> menu;
    Point point;
  };
  const std::vector<PoppedMenu>& popped_menus() const { return popped_menus_; }
  const std::vector<std::string>& sounds() const { return sounds_; }

  // The answer of the next save panels: a location, or none for a cancel (the default).
  void set_save_choice(std::optional<std::filesystem::path> choice) { save_choices_ = {choice}; }
  // The answers of the next panels, one each; the last one answers every panel after it.
  void set_save_choices(std::vector<std::optional<std::filesystem::path>> choices) {
    save_choices_ = std::move(choices);
  }
  // The panels shown so far.
  const std::vector<SavePanel>& save_panels() const { return save_panels_; }

  // What open_url answers (default true), and the URLs it was asked to open.
  void set_open_answer(bool answer) { open_answer_ = answer; }
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }
  int activations() const { return activations_; }

 private:
  class Renderer;
  class Windows;

  std::vector<StatusItem*> items_;
  std::vector<const Window*> windows_;
  int renders_ = 0;
  bool gives_button_ = true;
  std::optional<Screen> main_screen_;
  double window_scale_ = 1;
  bool windows_unoccluded_ = true;
  double media_time_ = 0;
  std::vector<PoppedMenu> popped_menus_;
  std::vector<std::string> sounds_;
  std::vector<std::optional<std::filesystem::path>> save_choices_;
  std::vector<SavePanel> save_panels_;
  bool open_answer_ = true;
  std::vector<std::string> opened_urls_;
  int activations_ = 0;
};

}  // namespace orvane::surface
