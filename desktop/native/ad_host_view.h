#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/native/presentation_context.h"
#include "platform/surface/layer.h"
#include "platform/surface/view.h"

namespace orvane::native {

// Attached to the animation whose end settles a transition: calls `finished` with the
// animation's finished flag when it stops.
class OVAdTransitionCompletion {
 public:
  std::function<void(bool)> finished;
  void animationDidStop(bool flag) const {
    if (finished) finished(flag);
  }
};

// Holds the current creative over its coloured rounded background and animates the change
// from one creative to the next: a short fade (0.16 s), or, when an old creative is replaced
// and nothing asks for gentle motion, 0.54 s with the old creative's snapshot fading out over
// it, a blurred copy drifting sideways and twelve particles. A creative counts as visible and
// takes clicks only once its transition has settled; settling raises signal 0.
class OVAdHostView : public surface::View {
 public:
  // Layer z positions inside the host.
  static constexpr double background_z = -1, snapshot_z = 1, blurred_z = 2, particle_z = 3;

  OVAdHostView(surface::Rect frame, PresentationContext& context);
  // Made shared, so transition completions can hold it weakly.
  static std::shared_ptr<OVAdHostView> make(surface::Rect frame, PresentationContext& context);

  void replaceCreative(std::shared_ptr<surface::View> view);
  // Settles the current generation once its ready time has passed and its fade has stopped.
  void updateSettlement();
  void finishGeneration(std::uint64_t generation);
  void clearEffects();
  bool usesGentleTransition();
  void layout() override;

  const std::shared_ptr<surface::View>& creative() const { return creative_; }
  std::uint64_t generation() const { return generation_; }
  bool settled() const { return settled_; }
  double readyAt() const { return readyAt_; }
  const std::vector<std::shared_ptr<surface::Layer>>& effects() const { return effects_; }
  const std::shared_ptr<surface::Layer>& background() const { return background_; }

 private:
  double scale_factor() const;
  std::shared_ptr<surface::Layer> effect_layer(double z, double scale);
  void add_particles(double d);

  PresentationContext& context_;
  std::shared_ptr<surface::View> creative_;
  std::uint64_t generation_ = 0;
  bool settled_ = false;
  double readyAt_ = 0;
  std::vector<std::shared_ptr<surface::Layer>> effects_;
  std::shared_ptr<surface::Layer> background_;
};

// Adds the keyframe animation of "opacity" through those values (linear between them, eased in
// and out overall) under "orvane.fade", with the completion told when it stops.
void add_fade_animation(surface::Layer& layer, std::vector<surface::AnimatedValue> values,
                        double duration, std::shared_ptr<OVAdTransitionCompletion> completion);

}  // namespace orvane::native
