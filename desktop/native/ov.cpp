// The main-thread ov_ functions, over the process's native layer.

#include "desktop/native/ov.h"

#include <cstdlib>
#include <cstring>

#include "desktop/native/main_thread.h"
#include "desktop/native/native_access.h"
#include "desktop/native/text_copy.h"

using orvane::native::native_layer;

extern "C" {

// Records the calling thread as the main one before the layer does any work.
void ov_init(const uint8_t* icon_png, size_t icon_length) {
  orvane::native::record_main_thread();
  native_layer().init(icon_png, icon_length);
}

void ov_set_signal(ov_signal_callback callback) { native_layer().set_signal(callback); }

uint32_t ov_status(void) { return native_layer().status(); }

// The layer hands over the clicked placement once; the returned copy belongs to the caller, who
// gives it back through ov_free.
char* ov_take_click(void) {
  auto placement = native_layer().take_click();
  return placement ? orvane::native::copy_text(*placement) : nullptr;
}

// The action code crosses the C boundary as the plain value of ControlAction.
uint32_t ov_take_control_action(void) {
  return static_cast<uint32_t>(native_layer().take_control_action());
}

void ov_set_controls_enabled(bool enabled) { native_layer().set_controls_enabled(enabled); }

void ov_arm(void) { native_layer().arm(); }

void ov_hide(void) { native_layer().dismiss_panel(); }

bool ov_show_image(const char* placement, const char* headline, const char* color,
                   ov_creative_image* image, bool card, bool cover, bool sound, bool dark_text,
                   bool preview) {
  // The braced list fills ShowRequest in its field order, so reordering those fields would
  // silently swap the flags passed here.
  return native_layer().show_image(
      {placement, headline, color, image, card, cover, sound, dark_text, preview});
}

// Preparing an image refuses the main thread, where this runs: only the form without bytes
// can show anything.
bool ov_show(const char* placement, const char* headline, const char* color, const uint8_t* png,
             size_t png_length, bool card, bool cover, bool sound, bool dark_text, bool preview) {
  // A null or zero-length PNG takes the path with no image, which is what the main thread can
  // still show.
  if (!png || png_length == 0) {
    return ov_show_image(placement, headline, color, nullptr, card, cover, sound, dark_text,
                         preview);
  }
  ov_creative_image* image = ov_prepare_creative_image(png, png_length);
  // A failed preparation shows nothing and reports false.
  if (!image) return false;
  bool shown =
      ov_show_image(placement, headline, color, image, card, cover, sound, dark_text, preview);
  // Released whatever the show returned, so the image never outlives this call.
  ov_release_creative_image(image);
  return shown;
}

bool ov_open(const char* url) { return native_layer().open(url); }

void ov_activate_app(void) { native_layer().activate_app(); }

bool ov_os_version(int32_t* major, int32_t* minor, int32_t* patch) {
  // Any null output pointer means nothing is written and false is returned.
  if (!major || !minor || !patch) return false;
  // A version that cannot be read is reported as 0.0.0, which the version gate treats as
  // unchecked.
  const auto version = native_layer().os_version().value_or(orvane::system::OsVersion{0, 0, 0});
  *major = version.major;
  *minor = version.minor;
  *patch = version.patch;
  // True even for an unreadable version, which arrives here as 0.0.0.
  return true;
}

int32_t ov_save_account_export(const uint8_t* bytes, size_t length) {
  return static_cast<int32_t>(native_layer().save_account_export(bytes, length));
}

// Uses std::free, so a null text is accepted and does nothing.
void ov_free(char* text) { std::free(text); }

}  // extern "C"
