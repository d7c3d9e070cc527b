#include "lib/utf8.hpp"

#include <cstddef>

namespace lib::utf8 {
namespace {

struct Sequence {
    bool valid = false;
    // For a valid sequence its length; for an invalid one the bytes that one U+FFFD stands for.
    std::size_t length = 1;
};

Sequence scan(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return {true, 1};
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
    } else {
        return {false, 1};
    }
    std::size_t next = at + 1;
    for (std::size_t i = 0; i < needed; ++i, ++next) {
        if (next >= bytes.size()) return {false, next - at};
        const auto byte = static_cast<unsigned char>(bytes[next]);
        if (byte < lower || byte > upper) return {false, next - at};
        lower = 0x80;
        upper = 0xBF;
    }
    return {true, needed + 1};
}

}  // namespace

bool is_valid(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto sequence = scan(bytes, at);
        if (!sequence.valid) return false;
        at += sequence.length;
    }
    return true;
}

std::string replace_invalid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto sequence = scan(bytes, at);
        if (sequence.valid) {
            out.append(bytes.substr(at, sequence.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        at += sequence.length;
    }
    return out;
}

}  // namespace lib::utf8
