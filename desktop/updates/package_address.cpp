#include "desktop/updates/package_address.h"

#include <string>

namespace orvane::updates {

bool package_address_allowed(const url::Url& package, const url::Url& endpoint,
                             std::string_view version) {
  const std::string path =
      "/storage/v1/object/public/desktop-releases/" + std::string(version) + "/orvane.app.tar.gz";
  // The parser drops an explicit default port, so an empty port is 443 or none at all.
  return package.scheme() == "https" && package.hostname() == endpoint.hostname() &&
         !package.has_credentials() && package.port().empty() && !package.has_query() &&
         !package.has_fragment() && package.pathname() == path;
}

}  // namespace orvane::updates
