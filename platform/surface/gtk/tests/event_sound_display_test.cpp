// The card's sound reaches the desktop's sound library. Xvfb has no audio device (the library
// then answers "not found" for any event), so what is checked is that the call is well formed,
// not the sound.

#include "platform/surface/gtk/event_sound.h"

#include <canberra.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace orvane::surface {
namespace {

TEST(EventSoundOnDisplay, TheMessageEventIsAskedOfTheSoundLibrary) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "GTK cannot open the display";
  int result = play_event_sound("message");
  // Success, or no device to play on; never a malformed call.
  EXPECT_NE(result, CA_ERROR_INVALID) << ca_strerror(result);
  EXPECT_NE(result, CA_ERROR_STATE) << ca_strerror(result);
}

}  // namespace
}  // namespace orvane::surface
