#include "lib/url_pattern/url_pattern_tokenizer.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UrlPatternTokenizer, NamesAreBuiltOfIdentifierCharacters) {
    struct Case {
        char32_t code_point;
        bool starts;
        bool continues;
        const char* reason;
    };
    const Case cases[] = {
        {U'a', true, true, "an ASCII letter"},
        {U'$', true, true, "ECMAScript adds $ and _"},
        {U'7', false, true, "a digit continues a name only"},
        {U'-', false, false, "punctuation ends a name"},
        {0xAA, true, true, "the first non-ASCII identifier start (ª)"},
        {0xF1, true, true, "ñ"},
        {0x301, false, true, "a combining accent continues a name only"},
        {0x200D, false, true, "ECMAScript adds the zero-width joiners to the part characters"},
        {0x1F600, false, false, "an emoji is no identifier character"},
        {0x323AF, true, true, "the last range of ideographs ends here"},
        {0x323B0, false, false, "and the next code point is unassigned"},
        {0xE0100, false, true, "a variation selector continues a name only"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib::url_pattern::is_valid_name_code_point(c.code_point, true), c.starts) << c.reason;
        EXPECT_EQ(lib::url_pattern::is_valid_name_code_point(c.code_point, false), c.continues) << c.reason;
    }
}

}  // namespace
