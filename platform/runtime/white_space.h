#pragma once

#include <string_view>

namespace orvane::runtime {

// The Unicode White_Space property (PropList.txt): 25 code points.
bool is_white_space(char32_t code_point);

// `text` without White_Space scalars at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace orvane::runtime
