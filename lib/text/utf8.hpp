#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lib::text {

// One decoded code point and the number of bytes it took.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// Decodes the code point at the start of `utf8`; nothing for an empty text or an ill-formed sequence
// (overlong forms, surrogates, values above U+10FFFF and cut sequences are ill-formed).
std::optional<CodePoint> decode_first(std::string_view utf8);

// The same for the code point that ends `utf8`; nothing when the text does not end in a well-formed one.
std::optional<CodePoint> decode_last(std::string_view utf8);

bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, for outside text that must become text.
std::string to_valid_utf8(std::string_view bytes);

// What decoding makes of an ill-formed sequence.
enum class IllFormed {
    // One U+FFFD for each maximal ill-formed subpart, as to_valid_utf8 does.
    Replace,
    // Each of its bytes becomes a value of its own above U+10FFFF (0x110000 plus the byte), so that a bad
    // byte stays apart from every character and from every other bad byte.
    KeepBytes,
};

// Every code point of the text.
std::u32string decode(std::string_view bytes, IllFormed ill_formed);

// Appends the UTF-8 form of a code point; a surrogate or a value above U+10FFFF, which has none, becomes U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace lib::text
