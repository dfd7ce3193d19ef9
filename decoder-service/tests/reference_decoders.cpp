/*
 * Decodes a PNG to straight 8-bit RGBA, once with libpng's simplified API and once with libspng,
 * giving nullopt when the library refuses the bytes. This gives tests two independent results to
 * compare.
 */
#include "decoder-service/tests/reference_decoders.h"

#include <png.h>
#include <spng.h>

#include <memory>

namespace orvane::decoder_service::testing {

std::optional<std::vector<std::uint8_t>> libpng_rgba(std::span<const std::uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  // `format` must be set first, since PNG_IMAGE_SIZE depends on it; a row stride of 0 asks for
  // tightly packed rows.
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  png_image_free(&image);
  if (!read) return std::nullopt;
  return pixels;
}

std::optional<std::vector<std::uint8_t>> libspng_rgba(std::span<const std::uint8_t> png) {
  // The context is freed on every return path, including the early refusals.
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
  std::size_t size = 0;
  if (!context || spng_set_png_buffer(context.get(), png.data(), png.size()) != 0 ||
      spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> pixels(size);
  if (spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0) {
    return std::nullopt;
  }
  return pixels;
}

}  // namespace orvane::decoder_service::testing
