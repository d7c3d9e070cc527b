#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lib::url::detail {

// The IDNA step of the host parser, one label at a time; each platform has its own definition.

// UTS #46 ToASCII of one label holding non-ASCII code points, non-transitional; nothing when it fails.
std::optional<std::string> label_to_ascii(const std::string& label);

// The Unicode form of a Punycode ("xn--") label; nothing when it does not decode.
std::optional<std::string> label_to_unicode(std::string_view label);

}  // namespace lib::url::detail
