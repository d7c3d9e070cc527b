/*
 * Converts between UTF-16 code units and UTF-8. A high surrogate followed by a low one becomes one
 * code point, and any other surrogate becomes U+FFFD. Both decoders share one converter; the
 * strict one returns nothing when it made any replacement. Encoding decodes with
 * IllFormed::Replace and splits code points above U+FFFF into surrogate pairs.
 */
#include "lib/text/utf16.hpp"

#include "lib/text/utf8.hpp"

namespace lib::text {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Converts, counting the unpaired surrogates it replaced.
std::string convert(std::u16string_view units, std::size_t& unpaired) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            // Ten bits come from each unit, added to 0x10000. Example: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, replacement);
            ++unpaired;
        } else {
            // A unit outside the surrogate range is its own code point; append_utf8 writes it as
            // one to three bytes.
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view units) {
    std::size_t unpaired = 0;
    return convert(units, unpaired);
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view units) {
    std::size_t unpaired = 0;
    auto out = convert(units, unpaired);
    if (unpaired != 0) return std::nullopt;
    return out;
}

std::u16string utf8_to_utf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    // Replace mode yields only code points up to U+10FFFF outside the surrogate range, so each one
    // fits in one unit or one pair.
    for (const char32_t code : decode(bytes, IllFormed::Replace)) {
        if (code < 0x10000) {
            out.push_back(static_cast<char16_t>(code));
        } else {
            const char32_t offset = code - 0x10000;
            // Example: U+1F600 gives the offset 0xF600, so the high unit is 0xD800 + 0x3D = D83D
            // and the low unit is 0xDC00 + 0x200 = DE00.
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return out;
}

}  // namespace lib::text
