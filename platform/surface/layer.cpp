/*
 * Layers form a tree in which each layer owns its sublayers through shared pointers and keeps a
 * plain back pointer to its superlayer; adding, inserting and removing keep the two sides in step.
 * Each layer keeps its animations as an ordered list of key and animation pairs. Adding an
 * animation stamps the current media time and calls the observers from this layer up to the root.
 * Every way an animation stops (removed, replaced or ended) posts its stop callback to run after
 * the current event, with finished true only when it ended. finish_completed_animations sweeps
 * ended animations across the whole subtree, and the presented getters read the latest unended
 * animation on a key path, falling back to the stored property.
 */
#include "platform/surface/layer.h"

#include <algorithm>

#include "platform/surface/render_context.h"

namespace orvane::surface {

// Sublayers may still be owned elsewhere through their shared pointers, so their back pointers are
// cleared and cannot reach this layer once it is gone.
Layer::~Layer() {
  // A layer that goes away takes its animations' callbacks with it: no one is left to tell.
  for (auto& sublayer : sublayers_) sublayer->superlayer_ = nullptr;
}

Rect Layer::frame() const {
  // The position is the centre: a frame at origin (10, 20) with size 40 by 30 gives position (30,
  // 35), and subtracting half the size here gives the origin back.
  return {{position_.x - size_.width / 2, position_.y - size_.height / 2}, size_};
}

void Layer::set_frame(Rect frame) {
  size_ = frame.size;
  position_ = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

std::vector<Layer*> Layer::sublayers_in_z_order() const {
  std::vector<Layer*> ordered;
  for (const auto& sublayer : sublayers_) ordered.push_back(sublayer.get());
  // A stable sort keeps the list order among equal z: z values 1, 0, 1 compose as the middle layer
  // first, then the two z 1 layers in the order they sit in the list.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Layer* a, const Layer* b) { return a->z_position_ < b->z_position_; });
  return ordered;
}

void Layer::add_sublayer(std::shared_ptr<Layer> layer) {
  // Detaching first keeps a layer in at most one sublayer list; adding a layer that is already
  // here moves it to the end.
  layer->remove_from_superlayer();
  layer->superlayer_ = this;
  // Read before the move, since the pointer is empty afterwards.
  bool animates = layer->animating();
  sublayers_.push_back(std::move(layer));
  // An animating subtree that joins this tree makes the observers here and above hear of it.
  if (animates) animation_started();
}

void Layer::insert_sublayer_below_all(std::shared_ptr<Layer> layer) {
  layer->remove_from_superlayer();
  layer->superlayer_ = this;
  bool animates = layer->animating();
  // The front of the list composes first, so the layer sits below siblings of equal z, though any
  // sibling with a lower z still composes before it.
  sublayers_.insert(sublayers_.begin(), std::move(layer));
  if (animates) animation_started();
}

void Layer::remove_from_superlayer() {
  // Clearing the back pointer first also makes a second call return at once.
  Layer* parent = std::exchange(superlayer_, nullptr);
  if (!parent) return;
  // Held until the list has let go, so the layer outlives its own removal.
  auto self = shared_from_this();
  std::erase_if(parent->sublayers_,
                [this](const auto& sublayer) { return sublayer.get() == this; });
}

void Layer::stopped(Animation& animation, bool finished) {
  // Nothing is posted for an animation without a stop callback.
  if (!animation.on_stop) return;
  post_after_current_event(
      [on_stop = std::exchange(animation.on_stop, {}), finished] { on_stop(finished); });
}

void Layer::add_animation(std::string key, Animation animation) {
  // Keys stay unique: a replaced animation reports finished false before the new one joins at the
  // end of the list.
  remove_animation(key);
  // Any begin time the caller set is overwritten; with no clock installed this reads 0.
  animation.begin_time = media_time_now();
  animations_.emplace_back(std::move(key), std::move(animation));
  animation_started();
}

void Layer::animation_started() {
  // Follows the superlayer pointers to the root, calling this layer's observer first.
  for (Layer* layer = this; layer; layer = layer->superlayer_) {
    if (layer->animation_observer_) layer->animation_observer_();
  }
}

void Layer::remove_animation(std::string_view key) {
  auto found = std::find_if(animations_.begin(), animations_.end(),
                            [&](const auto& entry) { return entry.first == key; });
  if (found == animations_.end()) return;
  Animation removed = std::move(found->second);
  animations_.erase(found);
  stopped(removed, false);
}

void Layer::remove_all_animations() {
  // The list is emptied before any stop is reported, and each removed animation reports finished
  // false.
  auto removed = std::exchange(animations_, {});
  for (auto& [key, animation] : removed) stopped(animation, false);
}

std::vector<std::string> Layer::animation_keys() const {
  std::vector<std::string> keys;
  // Keys come in list order; a key that was replaced comes last, since replacing removes and then
  // appends.
  for (const auto& [key, animation] : animations_) keys.push_back(key);
  return keys;
}

const Animation* Layer::animation(std::string_view key) const {
  for (const auto& [k, animation] : animations_) {
    if (k == key) return &animation;
  }
  return nullptr;
}

bool Layer::has_running_animation(double now) const {
  // Strictly later: an animation ending exactly at now counts as ended, matching the sweep below.
  return std::any_of(animations_.begin(), animations_.end(),
                     [now](const auto& entry) { return entry.second.end_time() > now; });
}

bool Layer::finish_completed_animations(double now) {
  for (auto it = animations_.begin(); it != animations_.end();) {
    // An animation beginning at 2.0 and ending at 2.5 is removed at now 2.5 and reports finished
    // true.
    if (it->second.end_time() <= now) {
      Animation done = std::move(it->second);
      it = animations_.erase(it);
      stopped(done, true);
    } else {
      ++it;
    }
  }
  bool remaining = !animations_.empty();
  // A copy: nothing here removes layers, but the list must not move under the loop.
  auto sublayers = sublayers_;
  for (auto& sublayer : sublayers)
    remaining = sublayer->finish_completed_animations(now) || remaining;
  return remaining;
}

bool Layer::animating() const {
  // Time is not consulted: an animation past its end that has not been swept still counts.
  if (!animations_.empty()) return true;
  return std::any_of(sublayers_.begin(), sublayers_.end(),
                     [](const auto& sublayer) { return sublayer->animating(); });
}

const Animation* Layer::animation_for_path(std::string_view key_path, double now) const {
  // The latest added wins; an animation past its end no longer shows.
  for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
    // Matched on the key path, not the key, so animations under different keys can compete for one
    // property.
    if (it->second.key_path == key_path && it->second.end_time() > now) return &it->second;
  }
  return nullptr;
}

double Layer::presented_opacity(double now) const {
  const Animation* running = animation_for_path("opacity", now);
  if (!running) return opacity_;
  AnimatedValue value = running->value_at(now);
  const auto* opacity = std::get_if<double>(&value);
  // A value of another type presents the stored opacity.
  return opacity ? *opacity : opacity_;
}

std::optional<Color> Layer::presented_background_color(double now) const {
  const Animation* running = animation_for_path("backgroundColor", now);
  if (!running) return background_color_;
  AnimatedValue value = running->value_at(now);
  const auto* color = std::get_if<Color>(&value);
  return color ? std::optional<Color>(*color) : background_color_;
}

Point Layer::presented_position(double now) const {
  const Animation* running = animation_for_path("position", now);
  if (!running) return position_;
  AnimatedValue value = running->value_at(now);
  const auto* point = std::get_if<Point>(&value);
  return point ? *point : position_;
}

double Layer::presented_translation_x(double now) const {
  const Animation* running = animation_for_path("transform.translation.x", now);
  // There is no stored translation, so without an animation the offset is 0.
  if (!running) return 0;
  AnimatedValue value = running->value_at(now);
  const auto* x = std::get_if<double>(&value);
  return x ? *x : 0;
}

}  // namespace orvane::surface
