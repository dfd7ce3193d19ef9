/*
 * Splits a native status mask into named flags, with quiet hours added, and turns a sample into
 * the JSON sent with heartbeats.
 */
#include "desktop/delivery/eligibility.h"

#include "desktop/native/codes.h"

namespace orvane::delivery {

EligibilitySample split_status(std::uint32_t status, bool quiet) {
  namespace bit = native::NativeStatus;
  EligibilitySample sample;
  // Each flag is set when its bit is present; bits without a field are ignored.
  sample.awake = (status & bit::awake) != 0;
  sample.unlocked = (status & bit::unlocked) != 0;
  sample.recently_active = (status & bit::recently_active) != 0;
  sample.visible = (status & bit::visible) != 0;
  sample.menu_bar_available = (status & bit::menu_bar_available) != 0;
  sample.dismissed = (status & bit::dismissed) != 0;
  sample.interrupted = (status & bit::interrupted) != 0;
  sample.network_restored = (status & bit::network_restored) != 0;
  sample.quiet = quiet;
  return sample;
}

// Only the five inputs of full() are sent. Menu bar, dismissal, interruption and network flags
// stay local.
nlohmann::json eligibility_json(const EligibilitySample& sample) {
  return {{"awake", sample.awake},
          {"unlocked", sample.unlocked},
          {"recently_active", sample.recently_active},
          {"visible", sample.visible},
          {"quiet", sample.quiet}};
}

}  // namespace orvane::delivery
