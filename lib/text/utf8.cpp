/*
 * Decodes, checks, repairs and encodes UTF-8. decode_first is the one strict decoder, and
 * decode_last, is_valid_utf8, to_valid_utf8 and decode all step through text with it. When it
 * refuses a sequence, to_valid_utf8 and decode in Replace mode ask ill_formed_length how many
 * bytes one U+FFFD covers. KeepBytes mode instead takes one byte at a time and maps it above
 * U+10FFFF. append_utf8 is the encoder, and it replaces values that have no UTF-8 form.
 */
#include "lib/text/utf8.hpp"

namespace lib::text {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the longest prefix of an ill-formed sequence that could still have become well formed; one
// replacement character stands for it, as the Unicode standard recommends.
std::size_t ill_formed_length(std::string_view bytes) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    // Lead bytes C0, C1 and 80 to BF count as one-byte sequences, and F5 to FF return 1 just
    // below. Each of them therefore costs one replacement of its own.
    std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (expected == 1 || lead > 0xF4) return 1;
    std::size_t length = 1;
    // The loop also stops at the end of input, so a cut E2 82 at the end is covered whole by one
    // U+FFFD. Another example: for E0 80 the loop stops at the second byte, since E0 needs A0 to
    // BF there. Only E0 is consumed, and 80 gets its own U+FFFD on the next round.
    while (length < expected && length < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[length]);
        if (!is_continuation(byte)) break;
        // The second byte narrows the range for E0, ED, F0 and F4.
        if (length == 1 && ((lead == 0xE0 && byte < 0xA0) || (lead == 0xED && byte > 0x9F) ||
                            (lead == 0xF0 && byte < 0x90) || (lead == 0xF4 && byte > 0x8F))) {
            break;
        }
        ++length;
    }
    return length;
}

}  // namespace

std::optional<CodePoint> decode_first(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    auto lead = static_cast<unsigned char>(utf8[0]);
    if (lead < 0x80) return CodePoint{lead, 1};
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // The lead's high bits give the length. C0 and C1 pass here and are refused later by `minimum`
    // as overlong. F5 to F7 are refused later as above U+10FFFF, and F8 and up, as well as
    // continuation bytes, fail here.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut by the end of the text fails before any continuation byte is read.
    if (utf8.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (!is_continuation(byte)) return std::nullopt;
        value = (value << 6) | (byte & 0x3F);
    }
    // Example: C0 80 decodes to 0 but needs at least 0x80, so it is refused. ED A0 80 decodes to
    // 0xD800 and is refused as a surrogate.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return CodePoint{value, length};
}

std::optional<CodePoint> decode_last(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    // The last code point starts at most three continuation bytes before the end.
    std::size_t start = utf8.size() - 1;
    while (start > 0 && utf8.size() - start < 4 && is_continuation(static_cast<unsigned char>(utf8[start]))) {
        --start;
    }
    auto point = decode_first(utf8.substr(start));
    // Requiring the decoded length to reach exactly the end refuses stray continuation bytes. For
    // "A" followed by 80, start backs up to "A", which decodes with length 1, not 2, so nothing is
    // returned.
    if (!point || point->length != utf8.size() - start) return std::nullopt;
    return point;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        auto point = decode_first(bytes);
        if (!point) return false;
        bytes.remove_prefix(point->length);
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        if (auto point = decode_first(bytes)) {
            out.append(bytes.substr(0, point->length));
            bytes.remove_prefix(point->length);
        } else {
            append_utf8(out, replacement);
            // ill_formed_length returns at least 1, so the loop always advances.
            bytes.remove_prefix(ill_formed_length(bytes));
        }
    }
    return out;
}

std::u32string decode(std::string_view bytes, IllFormed ill_formed) {
    std::u32string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        if (auto point = decode_first(bytes)) {
            out.push_back(point->value);
            bytes.remove_prefix(point->length);
        } else if (ill_formed == IllFormed::Replace) {
            out.push_back(replacement);
            bytes.remove_prefix(ill_formed_length(bytes));
        } else {
            // Only bytes 80 to FF can fail as a lead, so these values run from 0x110080 to
            // 0x1100FF; byte FF gives 0x1100FF.
            out.push_back(0x110000 + static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t code) {
    // Example: 0xD800 and 0x110000 both come out as EF BF BD. KeepBytes values from decode
    // therefore come back as U+FFFD, not as their bytes.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = replacement;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        // Two bytes cover U+0080 to U+07FF: U+00E9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace lib::text
