#pragma once

#include <string_view>

namespace lib::text {

// The characters with the Unicode White_Space property. The byte-order mark U+FEFF and the zero-width
// space U+200B are not among them.
bool is_white_space(char32_t c);

// The text without white space at either end. Bytes that are not well-formed UTF-8 are never white space.
std::string_view trim(std::string_view utf8);

}  // namespace lib::text
