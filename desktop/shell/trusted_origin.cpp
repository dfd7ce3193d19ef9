/*
 * Rejects a URL with credentials, with no host or an empty one, or with an explicit port, and only
 * then compares scheme and host with kAssetScheme and kAssetHost.
 */
#include "desktop/shell/trusted_origin.h"

namespace orvane::desktop {

bool is_trusted_origin(const url::Url& url) {
  if (url.has_credentials()) return false;
  if (url.host_kind() == url::HostKind::none || url.host_kind() == url::HostKind::empty) {
    return false;
  }
  if (url.port_number().has_value()) return false;
  return url.scheme() == kAssetScheme && url.hostname() == kAssetHost;
}

bool is_trusted_origin_text(std::string_view url_text) {
  auto url = url::parse(url_text);
  return url && is_trusted_origin(*url);
}

}  // namespace orvane::desktop
