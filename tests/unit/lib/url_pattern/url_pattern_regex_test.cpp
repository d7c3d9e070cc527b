/*
 * Tests the regular-expression engine used for URL patterns. Regex::compile returns a Result
 * holding a compiled Regex or an error string, and test() reports whether the pattern matches
 * anywhere in a byte string. The tables cover ECMAScript matching for the supported subset and
 * refusal of unsupported syntax with a named reason. They also cover a bound on compiled size when
 * counted groups nest, and matching that stays fast on long inputs that defeat backtracking.
 */
#include "lib/url_pattern/url_pattern_regex.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using lib::url_pattern::Regex;

TEST(UrlPatternRegex, TestsInputsAsEcmascriptDoes) {
    const struct {
        const char* pattern;
        std::string input;
        bool matches;
        const char* reason;
    } cases[] = {
        {"^abc$", "abc", true, "anchored literal text"},
        {"abc", "xabcx", true, "test() searches the whole input"},
        {"^abc$", "xabc", false, "^ holds only at the start"},
        {"^(?:a|bc)$", "bc", true, "alternation inside a group"},
        {"^(?:a|bc)$", "ac", false, "alternation does not mix its branches"},
        {"^a*$", "", true, "a star matches nothing"},
        {"^a+$", "", false, "a plus needs one"},
        {"^a?b$", "b", true, "an optional atom"},
        {"^a{2}$", "aaa", false, "an exact count"},
        {"^a{2,}$", "aaaa", true, "an open count"},
        {"^a{1,3}$", "aaaa", false, "a bounded count"},
        {"^a{0}$", "", true, "a zero count"},
        {"^a+?$", "aaa", true, "a lazy quantifier accepts what the greedy one does"},
        {"^[a-c]+$", "abcab", true, "a class with a range"},
        {"^[a-c]+$", "abd", false, "a byte outside the range"},
        {"^[^\\/]+?$", "a/b", false, "the segment wildcard stops at its delimiter"},
        {"^[^]+?$", "a/b.c", true, "an empty negated class takes any character"},
        {"^[]$", "", false, "an empty class matches nothing"},
        {"^.$", "\n", false, "a dot does not match a line terminator"},
        {"^.*$", "any thing", true, "the full wildcard"},
        {"^\\d\\w\\s$", "1a ", true, "class escapes"},
        {"^\\D\\W\\S$", "a-b", true, "negated class escapes"},
        {"^[\\d\\-]+$", "1-2", true, "class escapes and an escaped - inside a class"},
        {"^\\x41\\u0042\\u{43}$", "ABC", true, "hexadecimal and Unicode escapes"},
        {"^\\u00e9$", "\xC3\xA9", true, "a non-ASCII escape matches its UTF-8 bytes"},
        {"^\\uD83D\\uDE00$", "\xF0\x9F\x98\x80", true, "a surrogate pair is one code point"},
        {"^\\/\\.\\*$", "/.*", true, "escaped syntax characters"},
        {"^\\cJ\\t$", "\n\t", true, "control escapes"},
        {"\\bfoo\\b", "a foo b", true, "word boundaries around a word"},
        {"\\bfoo\\b", "afoob", false, "no word boundary inside a word"},
        {"\\Bfoo", "afoo", true, "a non-boundary"},
        {"a^b", "ab", false, "^ in the middle never holds"},
        {"(?:^|x)a$", "a", true, "^ inside a group"},
        {"^(?<name>a)$", "a", true, "a named group"},
        {"^(?:a*)*$", "aaa", true, "a repeated group that can match nothing"},
        {"^[a&b]$", "&", true, "a single & is a class member"},
    };
    for (const auto& c : cases) {
        lib::Result<Regex> regex = Regex::compile(c.pattern);
        // ASSERT stops at the first pattern that fails to compile, before regex-> is used.
        ASSERT_TRUE(regex.ok()) << c.pattern << ": " << regex.error();
        // Non-ASCII escapes are checked against UTF-8 bytes, and a surrogate-pair escape must
        // match the four bytes of its single code point.
        EXPECT_EQ(regex->test(c.input), c.matches) << c.pattern << " on \"" << c.input << "\": " << c.reason;
    }
}

TEST(UrlPatternRegex, NulIsAnOrdinaryByte) {
    // The length argument keeps the NUL; a plain literal would end the string after 'a'. value()
    // is used directly because this pattern must compile.
    EXPECT_TRUE(Regex::compile("^a\\0b$").value().test(std::string("a\0b", 3)));
}

TEST(UrlPatternRegex, RefusesWhatItDoesNotSupportWithAReason) {
    const struct {
        std::string pattern;
        const char* expected;
        const char* reason;
    } cases[] = {
        {"(?=a)", "lookaround", "lookahead"},
        {"(?<!a)b", "lookaround", "lookbehind"},
        {"(a)\\1", "back references", "a numbered back reference"},
        {"(?<x>a)\\k<x>", "back references", "a named back reference"},
        {"\\p{L}", "property escapes", "a property escape"},
        {"[[a]]", "nested classes", "a nested class"},
        {"[a&&b]", "intersection", "a class intersection"},
        {"[a--b]", "subtraction", "a class subtraction"},
        {"[a-]", "must be escaped", "a trailing - in a class"},
        {"[(]", "must be escaped", "a syntax character in a class"},
        {"[\\u00e9]", "non-ASCII", "a non-ASCII class member"},
        {"(?i:a)", "unsupported group", "a flag modifier"},
        {"a**", "nothing to repeat", "a doubled quantifier"},
        {"*a", "nothing to repeat", "a quantifier without an atom"},
        {"^*", "nothing to repeat", "a quantified assertion"},
        {"a{", "incomplete quantifier", "a lone brace"},
        {"a{2,1}", "out of order", "a count range backwards"},
        {"[z-a]", "out of order", "a class range backwards"},
        {"(a", "unterminated group", "an open group"},
        {"a)", "unmatched", "a lone closing parenthesis"},
        {"]", "lone", "a lone closing bracket"},
        {"[ab", "unterminated character class", "an open class"},
        {"\\q", "invalid escape", "an unknown escape"},
        {"\\", "at end", "a backslash at the end"},
        {"\\u{110000}", "invalid escape", "a code point past Unicode"},
        {"a{5000}", "too large", "a count that makes the program too large"},
        {"(?:(?:a{60}){60}){60}", "too large", "nested counts multiply"},
        {std::string(100, '(') + std::string(100, ')'), "nested too deeply", "deep nesting"},
    };
    for (const auto& c : cases) {
        lib::Result<Regex> regex = Regex::compile(c.pattern);
        ASSERT_FALSE(regex.ok()) << c.pattern << ": " << c.reason;
        // The error only has to contain the expected words, so the rest of the message can change
        // without breaking the test.
        EXPECT_NE(regex.error().find(c.expected), std::string::npos)
            << c.pattern << ": " << c.reason << "; got: " << regex.error();
    }
}

TEST(UrlPatternRegex, NestedCountsAreBoundedByTheirExpandedSize) {
    // An empty group emits no instruction, so only a bound on the expanded size stops these; each must end at
    // once, refused or compiled.
    const struct {
        std::string pattern;
        bool compiles;
        const char* reason;
    } cases[] = {
        {"(?:(?:){99999}){99999}", false, "two counted empty groups multiply"},
        {"(?:(?:(?:){99999}){99999}){99999}", false, "three counted empty groups multiply"},
        {"(?:(?:(?:a){99999}){99999}){99999}", false, "three counted non-empty groups multiply"},
        {"(?:(?:){99999}a){99999}", false, "an empty group beside a character"},
        {"(?:(?:^){99999}){99999}", false, "an assertion repeated, which emits one instruction each time"},
        {"(?:(?:){99999,}){99999,}", false, "open counts repeat their minimum"},
        {"(?:(?:){10}){10}", true, "small counts of an empty group"},
        {"(?:(?:a){10}){10}", true, "small counts of a character"},
        {"(?:){1000}a", true, "an empty group counted a thousand times"},
    };
    // Counts multiply: 99999 by 99999 is about 10^10 copies, far past any bound, while 10 by 10 is
    // only 100.
    for (const auto& c : cases) {
        const lib::Result<Regex> regex = Regex::compile(c.pattern);
        EXPECT_EQ(regex.ok(), c.compiles) << c.pattern << ": " << c.reason;
        if (!regex.ok()) {
            // A refusal must give size as its reason; a refusal for any other cause fails here.
            EXPECT_NE(regex.error().find("too large"), std::string::npos)
                << c.pattern << ": " << c.reason << "; got: " << regex.error();
        }
    }
    // The accepted patterns still match correctly: ten groups of ten need exactly 100 letters, so
    // 99 fails.
    EXPECT_TRUE(Regex::compile("(?:(?:){10}){10}").value().test(""));
    EXPECT_TRUE(Regex::compile("^(?:(?:a){10}){10}$").value().test(std::string(100, 'a')));
    EXPECT_FALSE(Regex::compile("^(?:(?:a){10}){10}$").value().test(std::string(99, 'a')));
}

TEST(UrlPatternRegex, LongInputsTakeLinearTime) {
    // Each of these makes a backtracking engine take exponential time or deep recursion.
    const std::string input(200'000, 'a');
    // (a*)* can split the run of a's in exponentially many ways, and no b ever follows.
    EXPECT_FALSE(Regex::compile("^(?:a*)*b$").value().test(input));
    // a|aa also splits the run in exponentially many ways before the final b rules out a match.
    EXPECT_FALSE(Regex::compile("^(?:a|aa)+$").value().test(input + "b"));
    // A segment wildcard followed by optional slash-separated segments. With no slash the whole
    // input is one segment and must match.
    EXPECT_TRUE(Regex::compile("^((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*)$").value().test(input));
}

}  // namespace
