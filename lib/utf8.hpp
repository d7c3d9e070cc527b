#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lib::text {

// One decoded code point and the number of bytes it took.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// Decodes the code point at the start of `utf8`; nothing for an empty text or an ill-formed sequence
// (overlong forms, surrogates and values above U+10FFFF are ill-formed).
std::optional<CodePoint> decode_first(std::string_view utf8);

bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, for outside text that must become text.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace lib::text
