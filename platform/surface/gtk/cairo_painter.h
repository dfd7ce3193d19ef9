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

// Paints a window's content layer over the whole window. A transparent window starts clear.
// An opaque one (no compositor) cannot let the desktop show through, so it starts in the colour
// painted furthest back, which fills the ring a background inset from the edge leaves, and its
// corners are square.
void paint_window(cairo_t* cr, const Layer& content, double now, bool transparent);

// The view as it looks now, at a scale, in a bitmap of ceil(scale x width) by
// ceil(scale x height) pixels.
std::optional<Bitmap> render_view(const View& view, double scale, double now);

}  // namespace orvane::surface
