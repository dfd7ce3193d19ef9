/*
 * Bridges an event-sound id to libcanberra's GTK context.
 */
#include "platform/surface/gtk/event_sound.h"

#include <canberra-gtk.h>

namespace orvane::surface {

int play_event_sound(const char* event_id) {
  ca_context* context = ca_gtk_context_get();
  // No context is reported with libcanberra's own not-available code.
  if (!context) return CA_ERROR_NOTAVAILABLE;
  return ca_context_play(context, 0, CA_PROP_EVENT_ID, event_id, nullptr);
}

}  // namespace orvane::surface
