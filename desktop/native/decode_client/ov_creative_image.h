/* The creative decode functions of the native layer's flat interface. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque decoded creative: premultiplied RGBA, at most 144 pixels a side. */
typedef struct OVCreativeImage OVCreativeImage;

/* Checks the PNG bytes, has ArtDecoder decode them and gives the thumbnail, or null when the
   image cannot be prepared for any reason. Blocks for at most about 3 s; refuses (null) the main
   thread. The caller owns the handle. */
OVCreativeImage* ov_prepare_creative_image(const uint8_t* bytes, size_t length);

/* Releases a handle; null is ignored. Any thread. */
void ov_release_creative_image(OVCreativeImage* image);

#ifdef __cplusplus
}
#endif
