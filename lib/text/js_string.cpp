#include "lib/text/js_string.hpp"

#include <cstdint>

#include "lib/text/js_escape_table.hpp"
#include "lib/text/utf8.hpp"

namespace lib::js {

namespace {

bool is_escaped(char32_t code) { return lib::text::in_ranges(escaped_code_points(), code); }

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
    const std::string text = lib::text::to_valid_utf8(utf8);
    std::string out;
    // Two extra bytes for the quotes; escapes can still grow the string past this.
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto point = lib::text::decode_first(std::string_view(text).substr(pos));
        if (!point) break;  // cannot happen: the text has just been repaired
        const std::string_view bytes = std::string_view(text).substr(pos, point->length);
        pos += point->length;
        switch (point->value) {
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
                if (!starts_with_digit(text, pos)) {
                    out += "\\0";
                    continue;
                }
                // Leaves NUL to the general path below, where escaped_code_points decides its
                // form.
                break;
            default:
                break;
        }
        if (is_escaped(point->value)) {
            append_escape(out, point->value);
        } else {
            // Unescaped code points keep their repaired bytes, so the output stays well-formed
            // UTF-8.
            out += bytes;
        }
    }
    out += '"';
    return out;
}

}  // namespace lib::js
