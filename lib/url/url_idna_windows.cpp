#include <windows.h>

#include "lib/os/wide_windows.hpp"
#include "lib/text/ascii_case.hpp"
#include "lib/url/url_idna.hpp"

namespace lib::url::detail {

namespace {

// Runs one of the system's IDNA conversions (IdnToAscii, IdnToUnicode) on a whole label.
template <class Convert>
std::optional<std::string> convert(std::string_view label, Convert convert_label) {
    const std::wstring wide = lib::text::to_wide(label);
    if (wide.empty()) return std::nullopt;
    const int size = convert_label(0, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    if (convert_label(0, wide.data(), static_cast<int>(wide.size()), out.data(), size) != size) return std::nullopt;
    return lib::text::from_wide(out);
}

std::optional<std::string> label_to_ascii(std::string_view label) { return convert(label, IdnToAscii); }

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// An ASCII "xn--" label must decode to a label that encodes back to itself.
bool is_valid_alabel(std::string_view label) {
    const auto unicode = convert(label, IdnToUnicode);
    if (!unicode || unicode->empty() || is_ascii(*unicode)) return false;
    const auto again = label_to_ascii(*unicode);
    return again && *again == label;
}

bool starts_with_xn(std::string_view label) {
    return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-';
}

// Length of the label separator at `i`: "." or one of the three full stops that UTS #46 maps to it.
std::size_t separator_length(std::string_view s, std::size_t i) {
    if (s[i] == '.') return 1;
    const std::string_view rest = s.substr(i);
    for (std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
        if (rest.starts_with(dot)) return 3;
    }
    return 0;
}

// Appends one label in its ASCII form. ASCII labels are only lowercased; the system's conversion sees a label
// only when it holds non-ASCII code points or claims to be Punycode.
bool append_label(std::string& out, std::string_view label) {
    if (!is_ascii(label)) {
        const auto mapped = label_to_ascii(label);
        if (!mapped) return false;
        out += *mapped;
        return true;
    }
    const std::size_t from = out.size();
    for (char c : label) out.push_back(lib::text::to_ascii_lower(c));
    const std::string_view lowered = std::string_view(out).substr(from);
    return !starts_with_xn(lowered) || is_valid_alabel(lowered);
}

}  // namespace

// The system's functions take one label at a time.
std::optional<std::string> uts46_to_ascii(std::string_view domain) {
    std::string result;
    result.reserve(domain.size());
    for (std::size_t i = 0, start = 0;;) {
        const bool at_end = i == domain.size();
        const std::size_t separator = at_end ? 0 : separator_length(domain, i);
        if (!at_end && separator == 0) {
            ++i;
            continue;
        }
        if (!append_label(result, domain.substr(start, i - start))) return std::nullopt;
        if (at_end) break;
        result.push_back('.');
        i += separator;
        start = i;
    }
    return result;
}

}  // namespace lib::url::detail
