#include "desktop/delivery/image_address.h"

#include "desktop/delivery/creative_errors.h"

namespace orvane::delivery {

std::expected<url::Url, std::string> trusted_image_address(std::string_view text,
                                                           std::string_view backend_base) {
  auto image = url::parse(text);
  auto backend = url::parse(backend_base);
  if (!image || !backend) return std::unexpected(std::string(kOperationFailed));
  // Opaque origins all serialise as "null" and are never the same origin.
  const auto origin = image->origin();
  const bool same_origin = origin != "null" && origin == backend->origin();
  // Credentials would go to the backend as a login of the creative's choosing.
  if (!same_origin || image->has_credentials() ||
      !image->pathname().starts_with(kSignedCreativesPath)) {
    return std::unexpected(std::string(kUntrustedImage));
  }
  return std::move(*image);
}

}  // namespace orvane::delivery
