#include "lib/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string reason;
    };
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

}  // namespace
