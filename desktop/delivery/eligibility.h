// What one native status sample says about the person's machine, with quiet hours added.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace orvane::delivery {

struct EligibilitySample {
  bool awake = false;
  bool unlocked = false;
  bool recently_active = false;
  bool visible = false;
  bool menu_bar_available = false;
  bool dismissed = false;
  bool interrupted = false;
  bool network_restored = false;
  bool quiet = false;

  // A placement may count as seen: awake, unlocked, recently used, visible, outside quiet hours.
  bool full() const { return awake && unlocked && recently_active && visible && !quiet; }
};

// A full sample counts as evidence of a placement on screen for this long after it was taken.
inline constexpr std::uint64_t kMaxSampleGapMs = 3'000;

EligibilitySample split_status(std::uint32_t status, bool quiet);

// {"awake", "unlocked", "recently_active", "visible", "quiet"}, as the backend receives it.
nlohmann::json eligibility_json(const EligibilitySample& sample);

}  // namespace orvane::delivery
