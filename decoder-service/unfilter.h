// Undoes the PNG row filters of 8-bit RGBA rows. Hand-written (instead of a second PNG
// parser such as libpng behind our own rules) so that nothing but zlib ever reads the bytes.
#pragma once

#include "decoder-service/complete_stream.h"
#include "decoder-service/image.h"

namespace orvane::decoder_service {

// Straight (not premultiplied) RGBA of rows whose filter bytes are all 0 to 4, unfiltered in
// place: each row moves down over the filter bytes before it, so no second buffer is needed.
Image unfilter(FilteredRows rows);

}  // namespace orvane::decoder_service
