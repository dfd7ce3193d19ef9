// Where an offered package may come from: the update endpoint's own host over https, on the
// default port, without credentials, query or fragment, at the release path of the offered
// version.
#pragma once

#include <string_view>

#include "platform/url/url.h"

namespace orvane::updates {

bool package_address_allowed(const url::Url& package, const url::Url& endpoint,
                             std::string_view version);

}  // namespace orvane::updates
