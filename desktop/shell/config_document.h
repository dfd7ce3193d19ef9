#pragma once
// The configuration document, fixed at build time, as the verbatim text it was written as.

#include <string_view>

namespace orvane::desktop {

std::string_view config_document_text();

}  // namespace orvane::desktop
