/*
 * Provides the per-label IDNA conversions declared in url_idna.hpp through the system's IdnToAscii
 * and IdnToUnicode. Each call widens the label to UTF-16, converts it and narrows the answer back.
 */
#include <windows.h>

#include "lib/url_idna.hpp"
#include "lib/wide_windows.hpp"

namespace lib::url::detail {

namespace {

// Runs one of the system's IDNA conversions (IdnToAscii, IdnToUnicode) on a whole label.
template <class Convert>
std::optional<std::string> convert(std::string_view label, Convert convert_label) {
    const std::wstring wide = lib::text::to_wide(label);
    if (wide.empty()) return std::nullopt;
    // A first call with no output buffer returns only the needed length. That length sizes the
    // buffer for the second call, which must report the same length.
    const int size = convert_label(0, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    if (convert_label(0, wide.data(), static_cast<int>(wide.size()), out.data(), size) != size) return std::nullopt;
    return lib::text::from_wide(out);
}

}  // namespace

std::optional<std::string> label_to_ascii(const std::string& label) { return convert(label, IdnToAscii); }

std::optional<std::string> label_to_unicode(std::string_view label) { return convert(label, IdnToUnicode); }

}  // namespace lib::url::detail
