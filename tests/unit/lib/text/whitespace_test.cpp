/*
 * Checks the white-space predicate and trim against fixed tables. is_white_space must accept
 * exactly the listed code points and reject their neighbours and look-alikes. trim must strip
 * white space from both ends of UTF-8 text, keeping inner white space and any malformed byte
 * sequence.
 */
#include "lib/text/whitespace.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IsWhiteSpace, HoldsExactlyTheUnicodeWhiteSpaceList) {
    const char32_t white[] = {U'\t',  U'\n',  U'\v',  U'\f',  U'\r',  U' ',   0x85,   0xA0,   0x1680,
                              0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                              0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // Each code point is printed in hex on failure, so a failing entry in the loop can be told
    // apart from the others.
    for (char32_t c : white) EXPECT_TRUE(lib::text::is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    // Neighbours of the list and look-alikes that are no white space.
    const char32_t other[] = {0x08,   0x0E,   0x1F,   U'a',   0x84,   0x86,   0x9F,   0x180E, 0x1FFF,
                              0x200B, 0x200C, 0x2027, 0x202A, 0x2060, 0x2FFF, 0x3001, 0xFEFF};
    for (char32_t c : other) EXPECT_FALSE(lib::text::is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Trim, RemovesWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string input, expected, reason;
    };
    // In the last row the space and the two-byte no-break space are removed, while the lone lead
    // byte after them is not white space and is kept.
    const Case cases[] = {
        {"  a b  ", "a b", "inner white space stays"},
        {"\r\n\t\v\fa\r\n", "a", "control white space"},
        {"\u3000\u00A0a\u2028\u0085", "a", "multi-byte white space at both ends"},
        {"\u2000\u200A", "", "nothing but white space"},
        {"", "", "empty text"},
        {"\uFEFFa ", "\uFEFFa", "a byte-order mark is no white space"},
        {"\u200Ba\u200B", "\u200Ba\u200B", "a zero-width space is no white space"},
        {" a\xE3\x80", "a\xE3\x80", "a cut multi-byte sequence at the end is kept"},
        {"\xA0 a", "\xA0 a", "a lone continuation byte is kept"},
        {" \xC2\xA0\xC2", "\xC2", "a lone lead byte after white space is kept"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::text::trim(c.input), c.expected) << c.reason;
}

}  // namespace
