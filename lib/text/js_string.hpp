#pragma once

#include <string>
#include <string_view>

namespace lib::js {

// The text as a double-quoted JavaScript string literal. Control, format, private-use, unassigned and
// separator characters (the space excepted) and grapheme-extending marks are written as "\u{...}", so the
// literal shows every character that a reader could not see. Bytes that are not UTF-8 are taken as U+FFFD.
std::string string_literal(std::string_view utf8);

}  // namespace lib::js
