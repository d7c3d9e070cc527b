/*
 * Classifies code points as white space and trims them from both ends of UTF-8 text, decoding one
 * code point at a time from each end.
 */
#include "lib/text/whitespace.hpp"

#include "lib/text/utf8.hpp"

namespace lib::text {

bool is_white_space(char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim(std::string_view utf8) {
    // Also stops at the first ill-formed sequence, for which decode_first yields nothing.
    while (auto point = decode_first(utf8)) {
        if (!is_white_space(point->value)) break;
        utf8.remove_prefix(point->length);
    }
    // An all-white-space text is already empty here, so this loop then does nothing.
    while (auto point = decode_last(utf8)) {
        if (!is_white_space(point->value)) break;
        utf8.remove_suffix(point->length);
    }
    return utf8;
}

}  // namespace lib::text
