// The engine carrying placements: a backend that offers one placement and then nothing for an
// hour, and helpers to walk it to the screen and through its proof.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/delivery/tests/delivery_fixture.h"

namespace orvane::delivery::testing {

inline constexpr auto kPlacementId = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
inline constexpr std::uint32_t kVisible = kReady | native::NativeStatus::visible;

using Script = std::function<std::optional<ActionReply>(const BackendCall&)>;

// Answers every call with `reply` at once.
Script always(ActionReply reply);
// Answers the first call with `first`, later ones with `then`.
Script first_then(ActionReply first, ActionReply then);

class RoadTest : public EngineTest {
 protected:
  static nlohmann::json placement(std::string_view id = kPlacementId);
  static ActionReply state_reply(std::string_view state);

  // Delivery enabled in `mode`; "reserve" offers one placement, then nothing for an hour.
  void build_road(std::string mode = "menu");
  // Started with the placement visible and "begin" answered "displaying" at once: the display
  // is being proven from time 0 with the first heartbeat due at 5,000 ms.
  void start_displaying();

  // The payloads the backend received for the action, in order.
  std::vector<nlohmann::json> payloads(std::string_view action) const;
  std::vector<std::uint64_t> sent_at(std::string_view action) const;
  std::size_t count(std::string_view action) const { return ports->calls_of(action).size(); }
  bool emitted(std::string_view message) const;
  // The data of the last event with this message.
  nlohmann::json event_data(std::string_view message) const;
  // Wakes the engine for a pass now, as the native layer's "look again" does.
  void look_again();
};

}  // namespace orvane::delivery::testing
