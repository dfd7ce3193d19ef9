#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/surface/animation.h"
#include "platform/surface/bitmap.h"
#include "platform/surface/display_list.h"
#include "platform/surface/geometry.h"

namespace orvane::surface {

// A filled circle of a shape layer, centred on the layer's position.
struct Circle {
  double radius = 0;
  Color fill;
};

// A rectangle that the driver composes: its background colour, its contents (a bitmap or what
// its view drew), a shape, and its sublayers in z order, at an opacity, clipped to its bounds
// when asked. Property changes take effect at once (nothing animates implicitly); animations
// change how the layer is presented while they run. Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  ~Layer();

  // The frame in the superlayer's coordinates; the position is its centre.
  Rect frame() const;
  void set_frame(Rect frame);
  Point position() const { return position_; }
  void set_position(Point position) { position_ = position; }
  Size size() const { return size_; }

  double z_position() const { return z_position_; }
  void set_z_position(double z) { z_position_ = z; }
  double opacity() const { return opacity_; }
  void set_opacity(double opacity) { opacity_ = opacity; }
  const std::optional<Color>& background_color() const { return background_color_; }
  void set_background_color(std::optional<Color> color) { background_color_ = color; }
  double corner_radius() const { return corner_radius_; }
  void set_corner_radius(double radius) { corner_radius_ = radius; }
  bool masks_to_bounds() const { return masks_to_bounds_; }
  void set_masks_to_bounds(bool masks) { masks_to_bounds_ = masks; }
  const std::shared_ptr<const Bitmap>& contents() const { return contents_; }
  void set_contents(std::shared_ptr<const Bitmap> contents) { contents_ = std::move(contents); }
  // Bitmap pixels per point of the contents.
  double contents_scale() const { return contents_scale_; }
  void set_contents_scale(double scale) { contents_scale_ = scale; }
  const std::optional<Circle>& circle() const { return circle_; }
  void set_circle(std::optional<Circle> circle) { circle_ = circle; }
  // What the layer's view drew last.
  const DisplayList& drawing() const { return drawing_; }
  void set_drawing(DisplayList drawing) { drawing_ = std::move(drawing); }

  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  // Sublayers ordered for composing: by z position, then in the order they were added.
  std::vector<Layer*> sublayers_in_z_order() const;
  void add_sublayer(std::shared_ptr<Layer> layer);
  void insert_sublayer_below_all(std::shared_ptr<Layer> layer);
  void remove_from_superlayer();

  // Starts the animation now (media time), replacing one under the same key, which stops
  // unfinished.
  void add_animation(std::string key, Animation animation);
  void remove_animation(std::string_view key);
  void remove_all_animations();
  std::vector<std::string> animation_keys() const;
  const Animation* animation(std::string_view key) const;
  // Whether an animation of this layer has not reached its end at that media time.
  bool has_running_animation(double now) const;
  // Removes every animation of this layer and its sublayers that has reached its end; their
  // stop callbacks follow after the current event. Gives whether any animation remains.
  bool finish_completed_animations(double now);
  // Whether this layer or one below it has an animation.
  bool animating() const;
  // Called on this layer when an animation starts on it or below it (also by adding a
  // sublayer that animates), so whoever shows the tree runs frames only while needed.
  void set_animation_observer(std::function<void()> observer) {
    animation_observer_ = std::move(observer);
  }

  // The values as presented at a media time, running animations applied.
  double presented_opacity(double now) const;
  std::optional<Color> presented_background_color(double now) const;
  Point presented_position(double now) const;
  double presented_translation_x(double now) const;

 private:
  const Animation* animation_for_path(std::string_view key_path, double now) const;
  static void stopped(Animation& animation, bool finished);
  // Tells the observers of this layer and of those above it that an animation started.
  void animation_started();

  Point position_;
  Size size_;
  double z_position_ = 0;
  double opacity_ = 1;
  std::optional<Color> background_color_;
  double corner_radius_ = 0;
  bool masks_to_bounds_ = false;
  std::shared_ptr<const Bitmap> contents_;
  double contents_scale_ = 1;
  std::optional<Circle> circle_;
  DisplayList drawing_;
  Layer* superlayer_ = nullptr;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::vector<std::pair<std::string, Animation>> animations_;
  std::function<void()> animation_observer_;
};

}  // namespace orvane::surface
