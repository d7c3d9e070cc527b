/*
 * Checks the conversions between UTF-16 and UTF-8. The lenient UTF-16 to UTF-8 conversion writes a
 * replacement character for each unpaired surrogate, where the strict one gives no value. UTF-8 to
 * UTF-16 repairs bad bytes and round-trips well-formed text.
 */
#include "lib/text/utf16.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf16ToUtf8, ReplacesOnlyUnpairedSurrogates) {
    const struct {
        std::u16string units;
        std::string expected;
        const char* reason;
    } cases[] = {
        {u"Pelorant", "Pelorant", "ASCII stays"},
        {u"a\u00F1\u20AC", "a\xC3\xB1\xE2\x82\xAC", "two- and three-byte forms"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "a surrogate pair is one code point"},
        {u"a\xD800z", "a\xEF\xBF\xBDz", "a lone high surrogate"},
        {u"a\xDC00z", "a\xEF\xBF\xBDz", "a lone low surrogate"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", "a pair in the wrong order is two unpaired ones"},
        {u"a\xD83D", "a\xEF\xBF\xBD", "a high surrogate at the end"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3), "NUL is a character like any other"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib::text::utf16_to_utf8(c.units), c.expected) << c.reason;
        const auto strict = lib::text::utf16_to_utf8_strict(c.units);
        // A case counts as unpaired when its expected text holds the replacement character's
        // bytes; this works only because no input contains a real U+FFFD.
        const bool unpaired = c.expected.find("\xEF\xBF\xBD") != std::string::npos;
        EXPECT_EQ(strict.has_value(), !unpaired) << c.reason;
        if (strict) {
            EXPECT_EQ(*strict, c.expected) << c.reason;
        }
    }
}

TEST(Utf8ToUtf16, EncodesEveryPlaneAndRepairsBadBytes) {
    EXPECT_EQ(lib::text::utf8_to_utf16("C:\\Datos\\\xC3\xB1"), u"C:\\Datos\\\u00F1");
    // U+1F600 lies above 0xFFFF, so it takes a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose
    // top ten bits 0x3D and low ten bits 0x200 are added to D800 and DC00.
    EXPECT_EQ(lib::text::utf8_to_utf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
    EXPECT_EQ(lib::text::utf8_to_utf16("a\xFFz"), u"a\uFFFDz");
    EXPECT_EQ(lib::text::utf8_to_utf16(""), u"");
    const std::string round = "x\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(lib::text::utf16_to_utf8(lib::text::utf8_to_utf16(round)), round);
}

}  // namespace
