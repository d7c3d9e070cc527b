#include "lib/js_string.hpp"

#include <algorithm>
#include <cstdint>

#include "lib/js_escape_table.hpp"

namespace lib::js {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// The default bounds accept any continuation byte; `next_code_point` narrows them for the second
// byte after E0, ED, F0 and F4 only.
bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// Decodes one code point at `pos` and moves past it. A malformed sequence gives U+FFFD for its longest
// valid prefix (at least one byte), as the Unicode standard recommends.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    // Needs `pos < text.size()`.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;
    // C0, C1 (overlong forms), F5 to FF and lone continuation bytes 80 to BF fall to the else
    // branch and give U+FFFD after one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return replacement_character;
    }
    for (int i = 1; i < length; ++i) {
        // `pos` stays on the rejected byte, so it starts the next code point: E2 28 gives U+FFFD
        // and then '('.
        if (pos >= text.size() || !is_continuation(static_cast<unsigned char>(text[pos]), low, high)) {
            return replacement_character;
        }
        code = (code << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
        // Only the second byte of a sequence has the narrowed range.
        low = 0x80, high = 0xBF;
    }
    return code;
}

bool is_escaped(char32_t code) {
    const auto ranges = escaped_code_points();
    // The ranges are sorted and disjoint, so only the last range whose first point is at or below
    // `code` can hold it.
    auto found = std::upper_bound(ranges.begin(), ranges.end(), code,
                                  [](char32_t c, const CodePointRange& range) { return c < range.first; });
    return found != ranges.begin() && code <= std::prev(found)->last;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_escape(std::string& out, char32_t code) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[code & 0xF];
        code >>= 4;
    } while (code != 0);
    out += "\\u{";
    while (count > 0) out += digits[--count];
    out += '}';
}

bool starts_with_digit(std::string_view text, std::size_t pos) {
    return pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
}

}  // namespace

std::string string_literal(std::string_view utf8) {
    std::string out;
    // The two extra bytes are for the quotes; escapes may still grow the string.
    out.reserve(utf8.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t code = next_code_point(utf8, pos);
        switch (code) {
            case U'"':
                out += "\\\"";
                continue;
            case U'\\':
                out += "\\\\";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case 0:
                // "\0" before a digit would read as a legacy octal escape, so that NUL takes the long form.
                if (!starts_with_digit(utf8, pos)) {
                    out += "\\0";
                    continue;
                }
                break;
            default:
                break;
        }
        if (is_escaped(code)) {
            append_escape(out, code);
        } else {
            append_utf8(out, code);
        }
    }
    out += '"';
    return out;
}

}  // namespace lib::js
