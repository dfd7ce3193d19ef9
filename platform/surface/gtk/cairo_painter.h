#pragma once

#include <optional>

#include "platform/surface/bitmap.h"
#include "platform/surface/layer.h"
#include "platform/surface/view.h"

typedef struct _cairo cairo_t;

namespace orvane::surface {

// Paints a layer and its sublayers at a media time, as presented then (running animations
// applied), with Cairo; text goes through Pango in the desktop's sans-serif font. The context's
// origin is the layer's superlayer's. Without `rounded`, corners are painted square (for a
// window that cannot be transparent, where rounded corners would show black).
void paint_layer(cairo_t* cr, const Layer& layer, double now, bool rounded = true);

// The view as it looks now, at a scale, in a bitmap of ceil(scale x width) by
// ceil(scale x height) pixels.
std::optional<Bitmap> render_view(const View& view, double scale, double now);

}  // namespace orvane::surface
