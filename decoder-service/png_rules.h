// The PNG acceptance rules: one small 8-bit RGBA image with IHDR, IDAT and IEND only.
//
// This header and png_rules.cpp are compiled into both the application (whose decode client
// checks a creative before sending it) and ArtDecoder (which checks it again, trusting no
// client), so both apply exactly the same rules. Never build them into a shared library: each
// executable carries its own copy.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// True when the file passes the rules; then writes width and height where the pointers are not
// null. False otherwise, writing nothing.
bool ov_creative_validate_png(const uint8_t* bytes, size_t length, uint32_t* width,
                              uint32_t* height);

// The CRC-32 of PNG and zlib (reflected polynomial 0xEDB88320, register started at all ones,
// result complemented).
uint32_t ov_creative_crc32(const uint8_t* bytes, size_t length);

// The big-endian unsigned value of the 4 bytes at `bytes`.
uint32_t ov_creative_read_u32(const uint8_t* bytes);

#ifdef __cplusplus
}
#endif
