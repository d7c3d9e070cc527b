#pragma once

#include <string>
#include <string_view>

#include "lib/text/utf16.hpp"

// Windows' wide characters are UTF-16 code units; these bridge them to the UTF-8 text the rest of the
// program speaks. Only Windows files include this header.
namespace lib::text {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::u16string_view as_utf16(std::wstring_view wide) {
    return {reinterpret_cast<const char16_t*>(wide.data()), wide.size()};
}

// Wide text from the system as UTF-8, unpaired surrogates replaced by U+FFFD.
inline std::string from_wide(std::wstring_view wide) { return utf16_to_utf8(as_utf16(wide)); }

inline std::wstring to_wide(std::string_view utf8) {
    const std::u16string units = utf8_to_utf16(utf8);
    return {reinterpret_cast<const wchar_t*>(units.data()), units.size()};
}

}  // namespace lib::text
