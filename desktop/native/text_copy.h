#pragma once

#include <string_view>

namespace orvane::native {

// A NUL-terminated copy on the process heap, which the host releases with ov_free; null only
// when memory runs out.
char* copy_text(std::string_view text);

}  // namespace orvane::native
