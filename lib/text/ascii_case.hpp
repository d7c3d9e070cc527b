#pragma once

#include <string>
#include <string_view>

// Letter case of ASCII only: protocol names, host names, header names and file extensions are compared this
// way, whatever the locale says about other letters.
namespace lib::text {

constexpr char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_ascii_lowercase(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace lib::text
