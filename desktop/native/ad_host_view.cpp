/*
 * Hosts one ad creative view at a time and plays the transition when `replaceCreative` swaps in
 * the next one. Each swap starts a new generation: effect layers and particles are tracked in
 * `effects_`, and the generation settles once, either through the creative's fade completion or
 * when `updateSettlement` finds the fade done. Settling clears the effects and tells the
 * presentation context. Stale completions from earlier generations are ignored by their generation
 * number.
 */
#include "desktop/native/ad_host_view.h"

#include <algorithm>
#include <cmath>

#include "desktop/native/ad_view.h"
#include "desktop/native/box_blur.h"
#include "platform/surface/window.h"

namespace orvane::native {

using surface::Animation;
using surface::TimingFunction;

namespace {

// Seconds; used for the first creative and whenever motion facts ask for a gentle transition.
constexpr double gentle_duration = 0.16;
constexpr double full_duration = 0.54;

}  // namespace

void add_fade_animation(surface::Layer& layer, std::vector<surface::AnimatedValue> values,
                        double duration, std::shared_ptr<OVAdTransitionCompletion> completion) {
  surface::AnimationStopped on_stop;
  // Without a completion the fade ends silently; only the creative's own fade carries one.
  if (completion) on_stop = [completion](bool finished) { completion->animationDidStop(finished); };
  layer.add_animation("orvane.fade",
                      Animation::keyframes("opacity", std::move(values), duration,
                                           TimingFunction::ease_in_ease_out(), std::move(on_stop)));
}

OVAdHostView::OVAdHostView(surface::Rect frame, PresentationContext& context)
    : View(frame), context_(context) {}

std::shared_ptr<OVAdHostView> OVAdHostView::make(surface::Rect frame,
                                                 PresentationContext& context) {
  return std::make_shared<OVAdHostView>(frame, context);
}

bool OVAdHostView::usesGentleTransition() {
  system::MotionFacts motion = context_.motion();
  if (motion.thermal_serious) return true;
  return motion.reduce_motion || motion.low_power;
}

// Backing scale of the window, else of the main screen, forced finite and into [1, 3]: no window
// gives 0, so a screen of 2.0 gives 2.0; infinity gives 1.0 and 4.0 gives 3.0.
double OVAdHostView::scale_factor() const {
  const surface::Window* shown_in = window();
  double scale = shown_in ? shown_in->backing_scale_factor() : 0;
  if (!(scale > 0)) scale = context_.main_screen_scale();
  return std::clamp(std::isfinite(scale) ? scale : 1.0, 1.0, 3.0);
}

// A transparent layer over the whole bounds, tracked so that `clearEffects` removes it with the
// generation.
std::shared_ptr<surface::Layer> OVAdHostView::effect_layer(double z, double scale) {
  auto effect = std::make_shared<surface::Layer>();
  effect->set_frame(bounds());
  effect->set_contents_scale(scale);
  effect->set_z_position(z);
  effect->set_opacity(0);
  layer()->add_sublayer(effect);
  effects_.push_back(effect);
  return effect;
}

void OVAdHostView::replaceCreative(std::shared_ptr<surface::View> view) {
  std::optional<surface::Color> old_color;
  // Read before anything changes, so the background can animate from the outgoing creative's
  // color.
  if (background_) old_color = background_->background_color();

  // Bumped before `clearEffects`, so any completion of the previous generation no longer matches
  // and cannot settle this one.
  const std::uint64_t g = ++generation_;
  settled_ = false;
  layer()->set_masks_to_bounds(true);
  clearEffects();

  auto completion = std::make_shared<OVAdTransitionCompletion>();
  std::weak_ptr<OVAdHostView> weak_host =
      std::static_pointer_cast<OVAdHostView>(shared_from_this());
  // An animation cut short also settles its generation, if that is still the current one.
  completion->finished = [weak_host, g](bool) {
    if (auto host = weak_host.lock()) host->finishGeneration(g);
  };

  // A full transition needs an outgoing creative to snapshot, so the first creative always gets
  // the gentle 0.16 s fade.
  const bool full = creative_ && !usesGentleTransition();
  const double d = full ? full_duration : gentle_duration;

  if (auto* appearance = dynamic_cast<OVAdTransitionAppearance*>(view.get())) {
    if (!background_) {
      background_ = std::make_shared<surface::Layer>();
      background_->set_z_position(background_z);
      layer()->insert_sublayer_below_all(background_);
    }
    background_->set_frame(bounds().inset(1, 1));
    background_->set_corner_radius(appearance->transitionCornerRadius());
    surface::Color new_color = appearance->transitionBackgroundColor();
    background_->set_background_color(new_color);
    if (old_color) {
      background_->add_animation(
          "orvane.background", Animation::keyframes("backgroundColor", {*old_color, new_color}, d));
    }
  }

  const double scale = scale_factor();
  std::optional<surface::Bitmap> snapshot;
  // Taken before the old view is removed; an empty old view gives no snapshot and so no snapshot,
  // blur or particles.
  if (full && !creative_->bounds().is_empty()) snapshot = context_.snapshot(*creative_, scale);

  if (creative_) creative_->remove_from_superview();
  view->set_frame(bounds());
  view->set_resizes_with_superview(true);
  view->layer()->set_contents_scale(scale);
  add_subview(view);
  creative_ = view;
  view->display();
  view->layer()->set_opacity(1);
  add_fade_animation(*view->layer(), {0.0, 0.12, 1.0}, d, completion);

  // Clicks stay blocked until the fade-in could have finished, counted on the media clock.
  readyAt_ = context_.media_time() + d;
  context_.set_clicks_allowed_after(readyAt_);

  if (!snapshot) return;
  auto old_image = std::make_shared<const surface::Bitmap>(std::move(*snapshot));
  auto snapshot_layer = effect_layer(snapshot_z, scale);
  snapshot_layer->set_contents(old_image);
  // The old image fades out over 0.7 of the duration while the new one fades in underneath.
  add_fade_animation(*snapshot_layer, {1.0, 0.15, 0.0}, 0.7 * d, nullptr);

  if (auto blurred = box_blur(*old_image, blur_kernel_side(scale))) {
    auto blurred_layer = effect_layer(blurred_z, scale);
    blurred_layer->set_contents(std::make_shared<const surface::Bitmap>(std::move(*blurred)));
    add_fade_animation(*blurred_layer, {0.0, 0.7, 0.0}, d, nullptr);
    blurred_layer->add_animation("orvane.wind",
                                 Animation::keyframes("transform.translation.x", {0.0, 14.0}, d,
                                                      TimingFunction::ease_out()));
  }
  add_particles(d);
}

void OVAdHostView::add_particles(double d) {
  const double w = bounds().size.width, h = bounds().size.height;
  for (int i = 0; i < 12; ++i) {
    auto particle = std::make_shared<surface::Layer>();
    // Spreads the 12 particles across the width: with a width of 342, x runs from 18 to about 293;
    // (7i) % 11 scatters them vertically.
    double x = (w - 42) * i / 12 + 18;
    double y = (h - 10) * ((7 * i) % 11) / 11 + 5;
    particle->set_circle(surface::Circle{i % 3 == 0 ? 1.15 : 0.7, {1, 1, 1, 0.72}});
    particle->set_position({x, y});
    particle->set_z_position(particle_z);
    particle->set_opacity(0);
    layer()->add_sublayer(particle);
    effects_.push_back(particle);
    particle->add_animation("orvane.particle", Animation::keyframes("position",
                                                                    {surface::Point{x - 12, y + 3},
                                                                     surface::Point{x + 8, y - 2},
                                                                     surface::Point{x + 24, y - 4}},
                                                                    d, TimingFunction::ease_out()));
    add_fade_animation(*particle, {0.0, 0.6, 0.0}, d, nullptr);
  }
}

// Settles the current generation even if no completion arrives, once the media time has passed
// `readyAt_` and the creative has no running animation.
void OVAdHostView::updateSettlement() {
  if (settled_ || !creative_) return;
  double now = context_.media_time();
  if (now >= readyAt_ && !creative_->layer()->has_running_animation(now)) {
    finishGeneration(generation_);
  }
}

void OVAdHostView::finishGeneration(std::uint64_t generation) {
  // Stale or repeated calls do nothing, so `creative_settled` runs once per generation.
  if (generation != generation_ || settled_) return;
  settled_ = true;
  clearEffects();
  context_.creative_settled();
}

void OVAdHostView::clearEffects() {
  for (auto& effect : effects_) {
    effect->remove_all_animations();
    effect->remove_from_superlayer();
  }
  effects_.clear();
  // The creative and background layers stay; only their animations go.
  if (creative_) creative_->layer()->remove_all_animations();
  if (background_) background_->remove_all_animations();
}

void OVAdHostView::layout() {
  // Only the background follows the bounds here; the creative resizes with its superview.
  if (background_) background_->set_frame(bounds().inset(1, 1));
}

}  // namespace orvane::native
