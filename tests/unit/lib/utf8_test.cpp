#include "lib/utf8.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string input;
    std::string expected;
    const char* reason;
};

TEST(MakeValid, ReplacesEachMaximalIllFormedSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain", "ASCII passes"},
        {"a\xC3\xB1o", "a\xC3\xB1o", "a two-byte sequence passes"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "a four-byte sequence passes"},
        {"a\xFF"
         "b",
         "a" + r + "b", "a byte that never starts a sequence"},
        {"\xE2\x82", r, "a truncated three-byte sequence is one subpart"},
        {"\xE2\x82"
         "x",
         r + "x", "a truncated sequence before ASCII"},
        {"\xC0\xAF", r + r, "an overlong lead byte and its continuation"},
        {"\xED\xA0\x80", r + r + r, "a surrogate code point"},
        {"\x80\x80", r + r, "lone continuation bytes"},
        {"\xF4\x90\x80\x80", r + r + r + r, "beyond U+10FFFF"},
        {std::string("a\0b", 3), std::string("a\0b", 3), "NUL is valid"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::utf8::make_valid(c.input), c.expected) << c.reason;
}

}  // namespace
