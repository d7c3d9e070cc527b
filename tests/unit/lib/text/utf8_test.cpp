/*
 * Tests the UTF-8 helpers: validity checks, repair into valid text, decoding to code points with a
 * choice for ill-formed bytes, decoding of the last code point, and encoding of one code point.
 * One rule decides what is ill-formed across all of them. Each maximal ill-formed subpart, meaning
 * a cut sequence or a byte that cannot start or continue one, counts as one unit.
 */
#include "lib/text/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string reason;
    };
    // Every row after the first two breaks one rule: an overlong form, a surrogate, a value above
    // U+10FFFF, a cut sequence, or a byte that cannot stand where it is.
    const Case cases[] = {
        {"", true, "empty"},
        {"a\u00f1\u20ac\U0010FFFF", true, "one to four bytes"},
        {"\xC0\x80", false, "overlong NUL"},
        {"\xE0\x80\xAF", false, "overlong slash"},
        {"\xED\xA0\x80", false, "surrogate"},
        {"\xF4\x90\x80\x80", false, "above U+10FFFF"},
        {"\xE2\x82", false, "cut sequence"},
        {"\x80", false, "lone continuation byte"},
        {"\xFF", false, "byte that never occurs"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::text::is_valid_utf8(c.bytes), c.valid) << c.reason;
}

TEST(Utf8, ReplacesEachIllFormedSequenceWithOneReplacementCharacter) {
    EXPECT_EQ(lib::text::to_valid_utf8("a\u00f1b"), "a\u00f1b");
    // The literal is split after \xFF because a hex escape would otherwise also take the following
    // b.
    EXPECT_EQ(lib::text::to_valid_utf8("a\xFF"
                                       "b"),
              "a\uFFFD"
              "b");
    // A cut three-byte sequence is one replacement; the byte after it starts afresh.
    EXPECT_EQ(lib::text::to_valid_utf8("\xE2\x82"
                                       "a"),
              "\uFFFD"
              "a");
    // A surrogate's lead byte cannot start a well-formed sequence with A0, so each byte is replaced.
    EXPECT_EQ(lib::text::to_valid_utf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
}

// Above U+10FFFF, F4 can start a sequence but 90 cannot follow it, so F4 is a subpart on its own,
// and so is each of the three bytes after it.
TEST(Utf8, ReplacesEachMaximalIllFormedSubpart) {
    struct Case {
        std::string input;
        std::string expected;
        const char* reason;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain", "ASCII passes"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "a four-byte sequence passes"},
        {"\xE2\x82", r, "a truncated three-byte sequence is one subpart"},
        {"\xC0\xAF", r + r, "an overlong lead byte and its continuation"},
        {"\x80\x80", r + r, "lone continuation bytes"},
        {"\xF4\x90\x80\x80", r + r + r + r, "beyond U+10FFFF"},
        {std::string("a\0b", 3), std::string("a\0b", 3), "NUL is valid"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::text::to_valid_utf8(c.input), c.expected) << c.reason;
}

// Decoding keeps to one rule of what is ill-formed; what stands in for an ill-formed sequence is the caller's
// choice: text to show gets U+FFFD, a matcher that must tell bad bytes apart keeps each byte.
TEST(Utf8, DecodesIllFormedSequencesAsTheCallerAsks) {
    using lib::text::IllFormed;
    struct Case {
        std::string bytes;
        std::u32string replaced;
        std::u32string kept;
        const char* reason;
    };
    // With KeepBytes each ill-formed byte decodes to 0x110000 plus its value, so 0xC0 gives
    // 0x1100C0. All such values lie above U+10FFFF, so no real character can be confused with
    // them.
    const Case cases[] = {
        {"a\u00f1\U0001F600", U"a\u00f1\U0001F600", U"a\u00f1\U0001F600", "well-formed text decodes alike"},
        {"\xC0\xAF", U"\uFFFD\uFFFD", {0x1100C0, 0x1100AF}, "an overlong form"},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", {0x1100ED, 0x1100A0, 0x110080}, "a surrogate"},
        {"\xE2\x82"
         "a",
         U"\uFFFDa",
         {0x1100E2, 0x110082, U'a'},
         "a cut sequence is one subpart; the byte after it starts afresh"},
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", {0x1100F4, 0x110090, 0x110080, 0x110080}, "above U+10FFFF"},
        {"\x80", U"\uFFFD", {0x110080}, "a lone continuation byte"},
        {"\xFF", U"\uFFFD", {0x1100FF}, "a byte that never occurs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib::text::decode(c.bytes, IllFormed::Replace), c.replaced) << c.reason;
        EXPECT_EQ(lib::text::decode(c.bytes, IllFormed::KeepBytes), c.kept) << c.reason;
    }
}

// decode_last gives a value only when the final bytes form one whole code point; a fifth byte
// after a complete four-byte sequence is a stray continuation byte, so the end is not whole.
TEST(Utf8, DecodesTheLastCodePointOnlyWhenItIsWhole) {
    struct Case {
        std::string bytes;
        std::optional<char32_t> last;
        const char* reason;
    };
    const Case cases[] = {
        {"", std::nullopt, "empty"},
        {"ab", U'b', "ASCII"},
        {"a\U0001F600", U'\U0001F600', "four bytes back"},
        {"a\xE2\x82", std::nullopt, "a cut sequence at the end"},
        {"\xF0\x9F\x98\x80\x80", std::nullopt, "one continuation byte too many"},
    };
    for (const auto& c : cases) {
        const auto point = lib::text::decode_last(c.bytes);
        EXPECT_EQ(point ? std::optional<char32_t>(point->value) : std::nullopt, c.last) << c.reason;
    }
}

TEST(Utf8, EncodesEveryLengthAndReplacesWhatIsNoCodePoint) {
    struct Case {
        char32_t code_point;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {U'a', "a", "one byte"},
        {0xF1, "\xC3\xB1", "two bytes"},
        {0x20AC, "\xE2\x82\xAC", "three bytes"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF", "four bytes, the last code point"},
        {0xD800, "\xEF\xBF\xBD", "a surrogate has no UTF-8 form"},
        {0x110000, "\xEF\xBF\xBD", "nor has a value above U+10FFFF"},
    };
    // The output starts as "x", which shows that append_utf8 adds to the string rather than
    // replacing it; a surrogate or a value above U+10FFFF appends the replacement character's
    // three bytes.
    for (const auto& c : cases) {
        std::string out = "x";
        lib::text::append_utf8(out, c.code_point);
        EXPECT_EQ(out, "x" + c.bytes) << c.reason;
    }
}

}  // namespace
