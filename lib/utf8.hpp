#pragma once

#include <string>
#include <string_view>

namespace lib::utf8 {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one replacement per maximal ill-formed
// subpart (the practice the Unicode standard recommends and browsers follow).
std::string make_valid(std::string_view bytes);

}  // namespace lib::utf8
