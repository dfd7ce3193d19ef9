#pragma once

#include <memory>
#include <optional>
#include <string>

#include "desktop/native/ad_host_view.h"
#include "desktop/native/codes.h"
#include "desktop/native/ov.h"
#include "desktop/native/ov_panel.h"
#include "platform/surface/image.h"
#include "platform/surface/menu.h"
#include "platform/surface/status_item.h"

namespace orvane::native {

class OVControlTarget;

// The layer's one set of state, as at process start; touched only on the main thread.
struct NativeState {
  bool enabled = false;    // delivery is enabled, as the host last said; cleared by a menu pause
  bool preview = false;    // the placement on screen is a preview
  bool dismissed = false;  // the person closed the card; cleared when reported
  bool usable = false;     // the last session sample
  // Each sleep ends only with its own wake: the system's, and the screens'.
  bool system_asleep = false;
  bool screens_asleep = false;
  bool asleep() const { return system_asleep || screens_asleep; }
  bool card_shown = false;
  bool strip_shown = false;
  bool interrupted = false;       // since the last ov_status
  bool network_restored = false;  // since the last ov_status
  bool path_satisfied = false;    // the last network path report
  ControlAction pending_action = ControlAction::none;
  ov_signal_callback signal_callback = nullptr;
  double clicks_allowed_after = 0;  // media time from which clicks and visibility count
  std::optional<std::string> clicked_placement;
  std::shared_ptr<const surface::Image> status_icon;
  std::unique_ptr<OVControlTarget> control_target;
  std::shared_ptr<surface::Menu> controls_menu;
  surface::MenuItem* pause_item = nullptr;  // inside controls_menu
  std::unique_ptr<surface::StatusItem> status_item;
  std::shared_ptr<OVAdHostView> strip_host;  // inside the status button while a strip is shown
  std::unique_ptr<OVPanel> panel;            // the card's window
  bool path_monitor = false;                 // network path reports are being received
};

}  // namespace orvane::native
