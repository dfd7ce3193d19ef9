#pragma once
// Answers a request on the application's own scheme from the embedded asset table.

#include <string_view>

#include "desktop/shell/app_context.h"
#include "platform/shell/asset_response.h"

namespace orvane::desktop {

// "/" is "/index.html"; the path is looked up exactly, without its query or fragment (no
// decoding, no normalising: anything else is 404). A body that does not decode to its recorded
// size answers 500. HTML pages carry the content security policy header.
shell::AssetResponse serve_asset(const AppContext& context, std::string_view request_path);

}  // namespace orvane::desktop
