#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lib::text {

// UTF-16 text (what Windows hands out) as UTF-8. An unpaired surrogate, which is no text, becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// The same, but nothing when the units hold an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view units);

// UTF-8 as UTF-16; an ill-formed sequence becomes U+FFFD, as in to_valid_utf8.
std::u16string utf8_to_utf16(std::string_view bytes);

}  // namespace lib::text
