/*
 * Serves a request on the application's scheme by cutting the query or fragment off the path and
 * finding the asset under that exact key. It then unpacks the asset's Brotli body into a buffer of
 * its recorded size. A missing asset answers a plain-text 404, a body that fails to unpack answers
 * a plain-text 500.
 */
#include "desktop/shell/asset_serving.h"

#include <brotli/decode.h>

#include <optional>

namespace orvane::desktop {
namespace {

std::optional<std::string> decode(const EmbeddedAsset& asset) {
  // The output buffer is exactly the recorded size. More output makes decompression fail, and less
  // is caught by the size check: recorded 10 and unpacked 8 gives nullopt.
  std::string body(asset.decoded_size, '\0');
  std::size_t size = body.size();
  auto* out = reinterpret_cast<std::uint8_t*>(body.data());
  if (BrotliDecoderDecompress(asset.body.size(), asset.body.data(), &size, out) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset.decoded_size) {
    return std::nullopt;
  }
  return body;
}

shell::AssetResponse status_only(int status, std::string_view text) {
  shell::AssetResponse response;
  response.status = status;
  response.content_type = "text/plain";
  response.body = text;
  return response;
}

}  // namespace

shell::AssetResponse serve_asset(const AppContext& context, std::string_view request_path) {
  // With neither '?' nor '#', find_first_of gives npos and the whole path stays; "/app.js?v=3"
  // becomes "/app.js".
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path == "/") path = "/index.html";
  auto found = context.assets.find(path);
  if (found == context.assets.end()) return status_only(404, "Not found");
  const EmbeddedAsset& asset = *found->second;
  std::optional<std::string> body = decode(asset);
  if (!body) return status_only(500, "Internal error");

  shell::AssetResponse response;
  response.content_type = asset.content_type;  // by extension, set by the generator
  response.body = std::move(*body);
  // Only a type of exactly "text/html" gets the header.
  if (response.content_type == "text/html") {
    response.headers.emplace_back("Content-Security-Policy", context.csp);
  }
  return response;
}

}  // namespace orvane::desktop
