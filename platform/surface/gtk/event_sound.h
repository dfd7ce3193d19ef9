#pragma once

namespace orvane::surface {

// Plays the desktop's event sound with this sound-theme id (through libcanberra, on the
// default display) without waiting for it; gives libcanberra's result (0 when playing).
int play_event_sound(const char* event_id);

}  // namespace orvane::surface
