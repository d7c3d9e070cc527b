#pragma once

#include <string>
#include <string_view>

namespace lib::utf8 {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, one replacement per maximal subpart, as the
// Encoding Standard's UTF-8 decoder does.
std::string replace_invalid(std::string_view bytes);

}  // namespace lib::utf8
