/*
 * Turns arbitrary bytes into well-formed UTF-8. make_valid asks sequence_length whether a
 * well-formed sequence starts at each position and copies it if one does; otherwise it appends one
 * replacement for the longest ill-formed prefix and skips past that prefix.
 */
#include "lib/utf8.hpp"

#include <cstdint>

namespace lib::utf8 {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence that starts at `at`, or 0; `subpart` receives how many bytes form
// the longest ill-formed prefix to replace as one.
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& subpart) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    subpart = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Only the second byte's range narrows: E0 and F0 raise its minimum against overlong forms, ED
    // lowers its maximum against surrogates, and F4 lowers it to stay within U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return 0;
        const std::uint8_t next = byte(at + i);
        const std::uint8_t min = i == 1 ? low : 0x80;
        const std::uint8_t max = i == 1 ? high : 0xBF;
        if (next < min || next > max) return 0;
        // For E2 82 41, the 82 fits and subpart becomes 2, then 41 fails, so one replacement
        // covers E2 82 and the A is copied next.
        subpart = i + 1;
    }
    return length;
}

}  // namespace

std::string make_valid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 1;
        const std::size_t length = sequence_length(bytes, at, subpart);
        if (length == 0) {
            out += replacement;
            at += subpart;
        } else {
            out += bytes.substr(at, length);
            at += length;
        }
    }
    return out;
}

}  // namespace lib::utf8
