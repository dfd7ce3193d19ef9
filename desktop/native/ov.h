#ifndef ORVANE_DESKTOP_NATIVE_OV_H
#define ORVANE_DESKTOP_NATIVE_OV_H

/* The native layer's whole interface: plain values only. Texts passed in stay the caller's;
 * texts returned are released by the caller with ov_free. Every function runs on the main
 * thread except the Keychain functions, ov_release_creative_image and ov_free (any thread) and
 * ov_prepare_creative_image (never the main thread). */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The codes passed through the uint32_t and int32_t values are in desktop/native/codes.h. */

/* A decoded creative image, owned by one holder at a time. */
typedef struct ov_creative_image ov_creative_image;

typedef void (*ov_signal_callback)(uint32_t signal);

void ov_init(const uint8_t* icon_png, size_t icon_length);
void ov_set_signal(ov_signal_callback callback);
uint32_t ov_status(void);
char* ov_take_click(void);
uint32_t ov_take_control_action(void);
void ov_set_controls_enabled(bool enabled);
void ov_arm(void);
void ov_hide(void);
bool ov_show(const char* placement, const char* headline, const char* color, const uint8_t* png,
             size_t png_length, bool card, bool cover, bool sound, bool dark_text, bool preview);
bool ov_show_image(const char* placement, const char* headline, const char* color,
                   ov_creative_image* image, bool card, bool cover, bool sound, bool dark_text,
                   bool preview);
ov_creative_image* ov_prepare_creative_image(const uint8_t* png, size_t png_length);
void ov_release_creative_image(ov_creative_image* image);
bool ov_open(const char* url);
void ov_activate_app(void);
bool ov_os_version(int32_t* major, int32_t* minor, int32_t* patch);
char* ov_keychain_get(int32_t* status);
bool ov_keychain_set(const char* text, int32_t* status);
bool ov_keychain_delete(void);
int32_t ov_save_account_export(const uint8_t* bytes, size_t length);
void ov_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
