/*
 * Turns a layer tree into Cairo drawing. paint_layer moves to each layer's presented top-left,
 * clips, paints background, contents bitmap, circle and recorded draw commands, then recurses into
 * sublayers, grouping them all when the layer is translucent. paint_window clears or fills the
 * whole surface first, and render_view paints into an offscreen ARGB32 surface and turns it back
 * into a Bitmap. surface_of and bitmap_of convert between the Bitmap's R, G, B, A bytes and
 * Cairo's native pixel words.
 */
#include "platform/surface/gtk/cairo_painter.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>

namespace orvane::surface {
namespace {

// The radius is clamped to half the shorter side, so a 40x20 rect with radius 15 gets r = 10, a
// capsule; a zero, negative or NaN radius falls back to a plain rectangle.
void rounded_rect(cairo_t* cr, const Rect& rect, double radius) {
  double r = std::min({radius, rect.size.width / 2, rect.size.height / 2});
  if (!(r > 0)) {
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    return;
  }
  double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  // A new sub-path keeps the first arc from drawing a line from the current point; the four arcs
  // run clockwise in y-down space, starting at the top-right corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void set_color(cairo_t* cr, const Color& color) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

// Cairo's ARGB32 keeps each pixel as one native-endian word: on little-endian machines the
// bytes are B, G, R, A, both premultiplied.
cairo_surface_t* surface_of(const Bitmap& bitmap) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  // A surface in error is returned without its pixels being filled.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  // Flushing before writing the pixels directly, and marking the surface dirty afterwards, is what
  // Cairo requires for direct access to image data.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* in = bitmap.rgba.data() + static_cast<std::size_t>(y) * bitmap.row_bytes();
    // Rows are addressed by stride, which can exceed width x 4 because of Cairo's row alignment.
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < bitmap.width; ++x, in += 4) {
      // Packs R, G, B, A bytes as A<<24 | R<<16 | G<<8 | B; bytes 10, 20, 30, 255 become
      // 0xFF0A141E.
      out[x] = (std::uint32_t{in[3]} << 24) | (std::uint32_t{in[0]} << 16) |
               (std::uint32_t{in[1]} << 8) | in[2];
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

Bitmap bitmap_of(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Bitmap bitmap{
      cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
  // The Bitmap holds its rows back to back, row_bytes each, unlike Cairo's strided rows.
  bitmap.rgba.resize(bitmap.row_bytes() * static_cast<std::size_t>(bitmap.height));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* in =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* out = bitmap.rgba.data() + static_cast<std::size_t>(y) * bitmap.row_bytes();
    for (int x = 0; x < bitmap.width; ++x, out += 4) {
      // Unpacks each native word back into R, G, B, A order, the inverse of surface_of.
      out[0] = static_cast<std::uint8_t>(in[x] >> 16);
      out[1] = static_cast<std::uint8_t>(in[x] >> 8);
      out[2] = static_cast<std::uint8_t>(in[x]);
      out[3] = static_cast<std::uint8_t>(in[x] >> 24);
    }
  }
  return bitmap;
}

// Draws the source surface of a given size in pixels scaled into the rectangle.
void paint_scaled(cairo_t* cr, cairo_surface_t* source, double width, double height,
                  const Rect& rect) {
  // A source with no pixels would make the scale divide by zero, so nothing is drawn.
  if (!(width > 0 && height > 0)) return;
  cairo_save(cr);
  cairo_translate(cr, rect.origin.x, rect.origin.y);
  // Scaling the context maps the source's pixel grid onto the rectangle; a 64x64 source into a
  // 32x32 rect scales by 0.5.
  cairo_scale(cr, rect.size.width / width, rect.size.height / height);
  cairo_set_source_surface(cr, source, 0, 0);
  // The GOOD filter smooths resampling when the source is scaled.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void paint_png(cairo_t* cr, const Image& image, const Rect& rect) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  bool loaded = gdk_pixbuf_loader_write(loader, image.png.data(), image.png.size(), nullptr);
  // Close runs even after a failed write so the loader finishes; the pixbuf is used only when both
  // steps succeeded.
  loaded = gdk_pixbuf_loader_close(loader, nullptr) && loaded;
  if (GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    // Scale 1 takes the pixbuf's pixel size as its size here; paint_scaled then fits it to rect.
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
    paint_scaled(cr, surface, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), rect);
    cairo_surface_destroy(surface);
  }
  g_object_unref(loader);
}

void paint_text(cairo_t* cr, const draw::Text& text) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Sans");
  // An absolute size makes the font size count in the context's user units rather than points.
  pango_font_description_set_absolute_size(font, text.font.size * PANGO_SCALE);
  pango_font_description_set_weight(font, text.font.weight == Font::Weight::bold ? PANGO_WEIGHT_BOLD
                                          : text.font.weight == Font::Weight::medium
                                              ? PANGO_WEIGHT_MEDIUM
                                              : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  // The width bounds the line so ellipsizing has something to cut to; single paragraph mode keeps
  // newlines from starting new lines.
  pango_layout_set_width(layout, static_cast<int>(text.rect.size.width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout,
                             text.truncate_tail ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  pango_layout_set_text(layout, text.text.c_str(), -1);
  cairo_save(cr);
  cairo_rectangle(cr, text.rect.origin.x, text.rect.origin.y, text.rect.size.width,
                  text.rect.size.height);
  // The clip keeps text inside its rect, including when it is not ellipsized.
  cairo_clip(cr);
  set_color(cr, text.color);
  cairo_move_to(cr, text.rect.origin.x, text.rect.origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
}

// Visitor turning each draw command into Cairo calls; Save and Restore let a command list nest
// state, and a clip holds until the matching Restore.
struct CommandPainter {
  cairo_t* cr;
  void operator()(const draw::Save&) const { cairo_save(cr); }
  void operator()(const draw::Restore&) const { cairo_restore(cr); }
  void operator()(const draw::ClipRoundedRect& c) const {
    rounded_rect(cr, c.rect, c.radius);
    cairo_clip(cr);
  }
  void operator()(const draw::FillRoundedRect& c) const {
    rounded_rect(cr, c.rect, c.radius);
    set_color(cr, c.color);
    cairo_fill(cr);
  }
  void operator()(const draw::Bitmap& c) const {
    // Bitmaps without pixels are skipped before any surface is made.
    if (!c.bitmap || c.bitmap->width <= 0 || c.bitmap->height <= 0) return;
    cairo_surface_t* surface = surface_of(*c.bitmap);
    paint_scaled(cr, surface, c.bitmap->width, c.bitmap->height, c.rect);
    cairo_surface_destroy(surface);
  }
  void operator()(const draw::Image& c) const {
    if (c.image) paint_png(cr, *c.image, c.rect);
  }
  void operator()(const draw::Text& c) const { paint_text(cr, c); }
};

// The background colour paint_layer paints first, if any.
std::optional<Color> backmost_color(const Layer& layer, double now) {
  // Follows paint_layer's order: an invisible layer gives nothing, its own background wins,
  // otherwise the first sublayer in z order that has one.
  if (!(layer.presented_opacity(now) > 0)) return std::nullopt;
  if (auto background = layer.presented_background_color(now)) return background;
  for (const Layer* sublayer : layer.sublayers_in_z_order()) {
    if (auto color = backmost_color(*sublayer, now)) return color;
  }
  return std::nullopt;
}

}  // namespace

void paint_layer(cairo_t* cr, const Layer& layer, double now, bool rounded) {
  double opacity = layer.presented_opacity(now);
  // Zero, negative or NaN opacity skips the layer together with its sublayers.
  if (!(opacity > 0)) return;
  const Size size = layer.size();
  const Point position = layer.presented_position(now);
  const Rect bounds{{0, 0}, size};
  const double radius = rounded ? layer.corner_radius() : 0;
  cairo_save(cr);
  // Position is the layer's centre in its superlayer's space; subtracting half the size moves the
  // origin to its top-left, so a 100x40 layer at (60, 30) draws from (10, 10). Translation x adds
  // on top.
  cairo_translate(cr, position.x - size.width / 2 + layer.presented_translation_x(now),
                  position.y - size.height / 2);
  // Clipping comes before any painting so background, contents and sublayers are all cut to the
  // layer's shape.
  if (layer.masks_to_bounds()) {
    rounded_rect(cr, bounds, radius);
    cairo_clip(cr);
  }
  // Below full opacity everything is drawn into a group and composited once, so overlapping
  // sublayers do not show through each other.
  bool grouped = opacity < 1;
  if (grouped) cairo_push_group(cr);
  if (auto background = layer.presented_background_color(now)) {
    rounded_rect(cr, bounds, radius);
    set_color(cr, *background);
    cairo_fill(cr);
  }
  if (const auto& contents = layer.contents(); contents && contents->width > 0) {
    cairo_surface_t* surface = surface_of(*contents);
    // Contents scale is pixels per point: a 200x100 bitmap at scale 2 fills 100x50. A non-positive
    // scale counts as 1.
    double scale = layer.contents_scale() > 0 ? layer.contents_scale() : 1;
    paint_scaled(cr, surface, contents->width, contents->height,
                 {{0, 0}, {contents->width / scale, contents->height / scale}});
    cairo_surface_destroy(surface);
  }
  if (const auto& circle = layer.circle()) {
    // The circle is centred on the layer's top-left origin.
    cairo_arc(cr, 0, 0, circle->radius, 0, 2 * M_PI);
    set_color(cr, circle->fill);
    cairo_fill(cr);
  }
  CommandPainter painter{cr};
  for (const DrawCommand& command : layer.drawing()) std::visit(painter, command);
  for (const Layer* sublayer : layer.sublayers_in_z_order()) {
    paint_layer(cr, *sublayer, now, rounded);
  }
  if (grouped) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_restore(cr);
}

void paint_window(cairo_t* cr, const Layer& content, double now, bool transparent) {
  cairo_save(cr);
  // SOURCE replaces the pixels, alpha included, instead of blending over what was there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Transparent windows start clear; opaque ones start in the backmost colour, or transparent
  // black when no layer paints one.
  std::optional<Color> backdrop = transparent ? std::nullopt : backmost_color(content, now);
  set_color(cr, backdrop.value_or(Color{0, 0, 0, 0}));
  cairo_paint(cr);
  cairo_restore(cr);
  // Corners are rounded only when the window is transparent.
  paint_layer(cr, content, now, transparent);
}

std::optional<Bitmap> render_view(const View& view, double scale, double now) {
  // Pixel sizes round up: scale 2 on a 10.3-point width gives 21 pixels.
  int width = static_cast<int>(std::ceil(scale * view.bounds().size.width));
  int height = static_cast<int>(std::ceil(scale * view.bounds().size.height));
  if (width <= 0 || height <= 0) return std::nullopt;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  // Shifting by the frame origin makes the layer, placed in its superlayer's space, land at the
  // bitmap's top-left.
  cairo_translate(cr, -view.frame().origin.x, -view.frame().origin.y);
  paint_layer(cr, *view.layer(), now);
  cairo_destroy(cr);
  Bitmap bitmap = bitmap_of(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}

}  // namespace orvane::surface
