// Where a creative's image may come from: the backend's own storage, through a signed address.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace orvane::delivery {

inline constexpr std::string_view kSignedCreativesPath = "/storage/v1/object/sign/creatives/";

// The parsed image address, to be fetched exactly as serialised (never as `text` itself). It
// must have the backend base URL's origin (scheme, host, port), a serialised path under the
// signed creatives path and no user name or password ("Untrusted image."); the query, the
// signature, is not examined. A text that does not parse, on either side, gives "The operation
// could not be completed.".
std::expected<url::Url, std::string> trusted_image_address(std::string_view text,
                                                           std::string_view backend_base);

}  // namespace orvane::delivery
