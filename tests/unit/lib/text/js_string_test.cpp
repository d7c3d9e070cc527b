/*
 * Checks lib::js::string_literal, which quotes UTF-8 text as a JavaScript string literal.
 * Printable characters stay as bytes, and quote and backslash get a backslash. Control, format,
 * separator, private-use, unassigned and grapheme-extending characters get escapes, and ill-formed
 * bytes become the replacement character.
 */
#include "lib/text/js_string.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Inputs are std::string so that rows can hold NUL bytes and concatenated pieces.
struct Case {
    std::string input;
    std::string literal;
    const char* reason;
};

TEST(JsStringLiteral, EscapesWhatAReaderCouldNotSee) {
    const Case cases[] = {
        {"", R"("")", "empty text"},
        {"pelorant://pelorant.invalid/index.html?cambiar=1", R"("pelorant://pelorant.invalid/index.html?cambiar=1")",
         "plain ASCII stands unchanged"},
        {"a\"b\\c", R"("a\"b\\c")", "quote and backslash"},
        {"'", R"("'")", "the apostrophe stays"},
        {" ", R"(" ")", "the space stays"},
        {"\t\n\r", R"("\t\n\r")", "short escapes"},
        {std::string("a\0b", 3), R"("a\0b")", "NUL"},
        {std::string("\0"
                     "1",
                     2),
         R"("\u{0}1")", "NUL before a digit would read as an octal escape"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")", "other Cc"},
        {"\xc2\x85\xc2\xa0", R"("\u{85}\u{a0}")", "NEL (Cc) and no-break space (Zs)"},
        {"\xe2\x80\x8b\xe2\x80\xa8\xe2\x80\xa9", R"("\u{200b}\u{2028}\u{2029}")", "Cf, Zl, Zp"},
        {"\xe3\x80\x80", R"("\u{3000}")", "ideographic space (Zs)"},
        {"e\xcc\x81", R"("e\u{301}")", "combining acute is grapheme-extending"},
        {"\xe2\x80\x8c", R"("\u{200c}")", "ZWNJ is grapheme-extending (and Cf)"},
        {"\xee\x80\x80", R"("\u{e000}")", "private use (Co)"},
        {"\xf0\xb0\x80\x80\xf4\x8f\xbf\xbf", "\"\xf0\xb0\x80\x80\\u{10ffff}\"",
         "U+30000 is assigned (CJK extension G); U+10FFFF is a noncharacter (Cn)"},
        {"\xcd\xb8", R"("\u{378}")", "unassigned (Cn)"},
        {"\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80\"",
         "printable non-ASCII stands"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::js::string_literal(c.input), c.literal) << c.reason;
}

TEST(JsStringLiteral, TakesMalformedBytesAsReplacementCharacters) {
    const std::string fffd = "\xef\xbf\xbd";
    // Malformed runs follow the maximal-subpart rule: a cut sequence gives one replacement, and a
    // byte that cannot continue a sequence gives its own, so an encoded surrogate gives three.
    const Case cases[] = {
        {"\xff", "\"" + fffd + "\"", "byte that never starts a sequence"},
        {"a\x80z", "\"a" + fffd + "z\"", "lone continuation byte"},
        {"\xe2\x82", "\"" + fffd + "\"", "truncated sequence at the end counts once"},
        {"\xe2\x82z", "\"" + fffd + "z\"", "truncated sequence before ASCII counts once"},
        {"\xed\xa0\x80", "\"" + fffd + fffd + fffd + "\"", "encoded surrogate"},
        {"\xc0\xaf", "\"" + fffd + fffd + "\"", "overlong slash"},
        {"\xf4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\"", "above U+10FFFF"},
        {"\xe2\x82\"", "\"" + fffd + "\\\"\"", "a quote after a broken sequence is still escaped"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::js::string_literal(c.input), c.literal) << c.reason;
}

}  // namespace
