/*
 * Checks that lib::js::string_literal turns any bytes into a double-quoted JavaScript literal that
 * reads back as the input. LiteralReader is an independent strict-mode reader that turns the
 * literal into UTF-16 code units. The entry point compares those units with the input after it is
 * made valid UTF-8 and converted by to_utf16. Both sides split code points into surrogates through
 * append_utf16, so they are compared in the same form.
 */
#include <optional>
#include <string>

#include "lib/text/js_string.hpp"
#include "lib/text/utf8.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

// Returns -1 for anything that is not a hex digit in either case.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// For U+1F600: 0x1F600 - 0x10000 = 0xF600, its top ten bits 0x3D give 0xD83D and its low ten 0x200
// give 0xDE00. Values below 0x10000, lone surrogates included, go out as one unit.
void append_utf16(std::u16string& out, char32_t value) {
    if (value >= 0x10000) {
        value -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(value));
    }
}

// A reader of double-quoted JavaScript string literals in strict mode, into UTF-16 code units: the escapes of
// the language, no legacy octal escapes, no raw line feed or carriage return, and nothing after the closing
// quote. Nothing when the text is not such a literal.
class LiteralReader {
public:
    explicit LiteralReader(std::string_view text) : text_(text) {}

    std::optional<std::u16string> read() {
        if (!take('"')) return std::nullopt;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // A quote ends the literal only when it is the last byte; anything after it rejects
            // the whole text.
            if (c == '"') return pos_ + 1 == text_.size() ? std::optional(units_) : std::nullopt;
            if (c == '\n' || c == '\r') return std::nullopt;
            if (c == '\\') {
                ++pos_;
                if (!escape()) return std::nullopt;
                continue;
            }
            // Any other byte must start a valid UTF-8 sequence, which is taken whole; ill-formed
            // UTF-8 inside the literal fails the read.
            const auto point = lib::text::decode_first(text_.substr(pos_));
            if (!point) return std::nullopt;
            append(point->value);
            pos_ += point->length;
        }
        // Running out of text before a closing quote means it is not a literal.
        return std::nullopt;
    }

private:
    bool take(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // Reads exactly `count` digits and moves pos_ past each; a missing or non-hex digit gives
    // nothing. For "4A" with count 2: 4*16 + 10 = 74.
    std::optional<char32_t> hex(std::size_t count) {
        char32_t value = 0;
        for (std::size_t i = 0; i < count; ++i, ++pos_) {
            const int digit = pos_ < text_.size() ? hex_digit(text_[pos_]) : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    bool escape() {
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_++];
        switch (c) {
            case 'b':
                return append(0x08);
            case 'f':
                return append(0x0C);
            case 'n':
                return append(0x0A);
            case 'r':
                return append(0x0D);
            case 't':
                return append(0x09);
            case 'v':
                return append(0x0B);
            // A backslash before a line break is a line continuation and adds no unit; after '\r'
            // an optional '\n' belongs to the same break.
            case '\n':
                return true;
            case '\r':
                take('\n');
                return true;
            case '0':
                // "\0" is accepted only when no digit follows, since "\01" would be a legacy octal
                // escape.
                if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') return false;
                return append(0);
            case 'x': {
                const auto value = hex(2);
                return value && append(*value);
            }
            case 'u': {
                if (!take('{')) {
                    const auto unit = hex(4);
                    if (!unit) return false;
                    units_.push_back(static_cast<char16_t>(*unit));
                    return true;
                }
                char32_t value = 0;
                std::size_t digits = 0;
                for (; pos_ < text_.size() && hex_digit(text_[pos_]) >= 0; ++pos_, ++digits) {
                    value = value * 16 + static_cast<char32_t>(hex_digit(text_[pos_]));
                    if (value > 0x10FFFF) return false;
                }
                return digits > 0 && take('}') && append(value);
            }
            default:
                // "\1" to "\9" are rejected as octal-like; any other escaped character, multibyte
                // ones included, stands for itself, so pos_ steps back to decode it whole.
                if (c >= '1' && c <= '9') return false;
                --pos_;
                const auto point = lib::text::decode_first(text_.substr(pos_));
                if (!point) return false;
                pos_ += point->length;
                return append(point->value);
        }
    }

    bool append(char32_t value) {
        append_utf16(units_, value);
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::u16string units_;
};

// Its input is already repaired UTF-8, so a failed decode aborts the run as a broken property.
std::u16string to_utf16(std::string_view valid_utf8) {
    std::u16string out;
    while (!valid_utf8.empty()) {
        const auto point = lib::text::decode_first(valid_utf8);
        if (!point) fuzz::fail("repaired text decodes");
        append_utf16(out, point->value);
        valid_utf8.remove_prefix(point->length);
    }
    return out;
}

}  // namespace

// The literal, read back as JavaScript reads it, is the input (with ill-formed UTF-8 taken as U+FFFD).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const std::string literal = lib::js::string_literal(input);
    const auto read = LiteralReader(literal).read();
    // fuzz::check aborts when it fails, so the dereference of `read` below is reached only when it
    // holds a value.
    fuzz::check(read.has_value(), "the escaped text is a JavaScript string literal");
    fuzz::check(*read == to_utf16(lib::text::to_valid_utf8(input)), "the literal reads back as the input");
    return 0;
}
