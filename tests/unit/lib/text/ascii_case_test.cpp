/*
 * Checks that to_ascii_lowercase and equals_ignoring_ascii_case fold only the letters A to Z,
 * leaving every other byte, multi-byte characters included, as it is.
 */
#include "lib/text/ascii_case.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCase, FoldsAsciiLettersOnly) {
    // "İ" and "Ñ" stay as they are in every locale: only A to Z fold.
    EXPECT_EQ(lib::text::to_ascii_lowercase("HTTPS-\xC4\xB0\xC3\x91@[Z]"), "https-\xC4\xB0\xC3\x91@[z]");
}

TEST(AsciiCase, ComparesWithoutLetterCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        const char* reason;
    };
    // '@' and '`' sit just before 'A' (0x41) and 'a' (0x61), 0x20 apart like a letter pair, so
    // they catch a fold range that reaches one code too far.
    const Case cases[] = {
        {"Accept", "aCCEPT", true, "letters of either case"},
        {".PNG", ".png", true, "an extension"},
        {"Accept", "Accept-Encoding", false, "a prefix is not the name"},
        {"@", "`", false, "the characters beside A and Z do not fold"},
        {"\xC4\xB0", "i", false, "a non-ASCII capital is not an ASCII letter"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::text::equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.reason;
}

}  // namespace
