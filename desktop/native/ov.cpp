// The main-thread ov_ functions, over the process's native layer.

#include "desktop/native/ov.h"

#include <cstdlib>
#include <cstring>

#include "desktop/native/main_thread.h"
#include "desktop/native/native_access.h"
#include "desktop/native/text_copy.h"

using orvane::native::native_layer;

extern "C" {

void ov_init(const uint8_t* icon_png, size_t icon_length) {
  orvane::native::record_main_thread();
  native_layer().init(icon_png, icon_length);
}

void ov_set_signal(ov_signal_callback callback) { native_layer().set_signal(callback); }

uint32_t ov_status(void) { return native_layer().status(); }

char* ov_take_click(void) {
  auto placement = native_layer().take_click();
  return placement ? orvane::native::copy_text(*placement) : nullptr;
}

uint32_t ov_take_control_action(void) {
  return static_cast<uint32_t>(native_layer().take_control_action());
}

void ov_set_controls_enabled(bool enabled) { native_layer().set_controls_enabled(enabled); }

void ov_arm(void) { native_layer().arm(); }

void ov_hide(void) { native_layer().dismiss_panel(); }

// Placements cannot be shown yet: the card, the strip and their transitions are still to be
// built, so every show is refused, as any refused show is, with false.
bool ov_show(const char*, const char*, const char*, const uint8_t*, size_t, bool, bool, bool, bool,
             bool) {
  orvane::native::assert_main_thread();
  return false;
}

bool ov_show_image(const char*, const char*, const char*, ov_creative_image*, bool, bool, bool,
                   bool, bool) {
  orvane::native::assert_main_thread();
  return false;
}

bool ov_open(const char* url) { return native_layer().open(url); }

void ov_activate_app(void) { native_layer().activate_app(); }

bool ov_os_version(int32_t* major, int32_t* minor, int32_t* patch) {
  if (!major || !minor || !patch) return false;
  // A version that cannot be read is reported as 0.0.0, which the version gate treats as
  // unchecked.
  const auto version = native_layer().os_version().value_or(orvane::system::OsVersion{0, 0, 0});
  *major = version.major;
  *minor = version.minor;
  *patch = version.patch;
  return true;
}

int32_t ov_save_account_export(const uint8_t* bytes, size_t length) {
  return static_cast<int32_t>(native_layer().save_account_export(bytes, length));
}

void ov_free(char* text) { std::free(text); }

}  // extern "C"
