#pragma once
// The one origin the shell serves the workspace from, and the test every command caller and
// every navigation of the main window must pass.

#include <string_view>

#include "platform/url/url.h"

namespace orvane::desktop {

inline constexpr std::string_view kAssetScheme = "orvane";
inline constexpr std::string_view kAssetHost = "localhost";

// True exactly for orvane://localhost with no user name, password or port; path, query and
// fragment are not looked at. Scheme and host are compared, not the URL's origin, which is
// opaque ("null") for a non-special scheme. The plain-HTTP "http://orvane.localhost" form is
// not admitted: this shell never serves it, so any local server on port 80 could answer it.
bool is_trusted_origin(const url::Url& url);

// The same test over URL text; text that does not parse is not trusted.
bool is_trusted_origin_text(std::string_view url_text);

}  // namespace orvane::desktop
