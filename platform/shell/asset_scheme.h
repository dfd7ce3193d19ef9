#pragma once
// Answers one request on the application's own scheme from the resolver.

#include <webkit2/webkit2.h>

#include "platform/shell/asset_response.h"

namespace orvane::shell::detail {

void answer_asset_request(WebKitURISchemeRequest* request, const AssetResolver& resolver);

}  // namespace orvane::shell::detail
