/*
 * Tests lib::glob::compile and the compiled matcher. It covers a table of whole-label matches for
 * ?, *, bracket classes, ** components and both path separators, the patterns compile refuses and
 * their failure texts, and the cost of matching long texts. That cost is counted through the
 * optional work counter that matches takes. Matching counts characters, not bytes.
 */
#include "lib/text/glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// One row of the match table: the pattern, the label tried against it, whether they should match,
// and the reason printed on a failure.
struct MatchCase {
    const char* pattern;
    const char* text;
    bool matches;
    const char* reason;
};

TEST(Glob, MatchesWholeTextsAsTheTableSays) {
    // In the bracket rows a ] or - at the edge of a class is a plain member. The ** rows show that
    // ** spans only whole components, zero or more of them, and that / and backslash match each
    // other in either direction.
    const MatchCase cases[] = {
        {"main", "main", true, "a plain label matches itself"},
        {"main", "Main", false, "letter case is significant"},
        {"main", "main2", false, "the whole label must match, not a prefix"},
        {"main", "mai", false, "a shorter label does not match"},
        {"main", "", false, "the empty label does not match a plain pattern"},
        {"", "", true, "the empty pattern matches only the empty label"},
        {"", "a", false, "the empty pattern matches nothing else"},
        {"m?in", "main", true, "? stands for one character"},
        {"m?in", "min", false, "? needs exactly one character"},
        {"?", "\xC3\xA9", true, "? stands for one character, not one byte"},
        {"??", "\xC3\xA9", false, "a two-byte character is still one character"},
        {"*", "", true, "* matches the empty run"},
        {"*", "any/thing\\at.all", true, "* runs over separators too"},
        {"ma*", "main", true, "* matches the rest"},
        {"*n", "main", true, "* before a literal"},
        {"a*b*c", "aXbYbZc", true, "several stars need no backtracking to match"},
        {"a*b*c", "aXbYbZ", false, "the final literal is still needed"},
        {"*.js", ".js", true, "a leading dot needs no literal match"},
        {"a/b", "a\\b", true, "/ in a pattern matches a backslash"},
        {"a\\b", "a/b", true, "a backslash in a pattern matches /"},
        {"a/b", "a-b", false, "a separator does not match other characters"},
        {"[abc]", "b", true, "a bracket class matches one member"},
        {"[abc]", "d", false, "a bracket class matches no outsider"},
        {"[a-c]x", "bx", true, "a range inside a class"},
        {"[z-a]", "m", false, "a reversed range matches nothing"},
        {"[!a-c]", "d", true, "! negates the class"},
        {"[!a-c]", "b", false, "a negated class refuses its members"},
        {"[]]", "]", true, "a ] right after the bracket is a member"},
        {"[!]]", "a", true, "a ] right after ! is a member of the negated class"},
        {"[-a]", "-", true, "a leading - is a plain member"},
        {"[a-]", "-", true, "a trailing - is a plain member"},
        {"[*?]", "*", true, "wildcards inside a class stand for themselves"},
        {"[*?]", "x", false, "and only for themselves"},
        {"**", "a/b/c", true, "** alone matches everything"},
        {"**", "", true, "** alone matches the empty label"},
        {"**/c", "c", true, "a leading **/ may match no component"},
        {"**/c", "a/b/c", true, "a leading **/ matches several components"},
        {"**/c", "abc", false, "**/ ends at a separator, so it cannot eat part of a component"},
        {"a/**/c", "a/c", true, "a middle ** may match no component"},
        {"a/**/c", "a/x\\y/c", true, "a middle ** matches components split by either separator"},
        {"a/**/c", "a/xc", false, "the component after ** starts after a separator"},
        {"a/**", "a/x/y", true, "a final ** matches any rest"},
        {"a/**", "a", false, "the separator before a final ** is still needed"},
        {"a/**/**/c", "a/c", true, "repeated ** components act as one"},
    };
    // Every pattern in the table is well formed, so a compile failure stops the test, showing the
    // pattern and the error text.
    for (const MatchCase& c : cases) {
        auto glob = lib::glob::compile(c.pattern);
        ASSERT_TRUE(glob.ok()) << c.pattern << ": " << glob.error();
        EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " against " << c.text << ": " << c.reason;
    }
}

// Malformed patterns: unclosed brackets, runs of three or more stars, and a ** that does not fill
// a whole path component.
TEST(Glob, RefusesMalformedPatterns) {
    const struct {
        const char* pattern;
        const char* reason;
    } cases[] = {
        {"a[bc", "an unclosed bracket class"},
        {"[", "a lone opening bracket"},
        {"[]", "a class whose only ] is its first member is unclosed"},
        {"[!]", "the same after !"},
        {"a***", "three stars in a row"},
        {"*****", "five stars in a row"},
        {"a**", "** not at the start of a component"},
        {"**b", "** not at the end of a component"},
        {"a/**b/c", "** followed by more of its component"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(lib::glob::compile(c.pattern).ok()) << c.pattern << ": " << c.reason;
    }
}

// Each failure text is searched only for a key phrase, so the wording around these phrases may
// change.
TEST(Glob, FailureTextNamesTheFault) {
    EXPECT_NE(lib::glob::compile("ab[c").error().find("unclosed bracket"), std::string::npos);
    EXPECT_NE(lib::glob::compile("a***").error().find("three or more"), std::string::npos);
    EXPECT_NE(lib::glob::compile("a**").error().find("whole path component"), std::string::npos);
}

TEST(Glob, KeepsItsText) { EXPECT_EQ(lib::glob::compile("m[a-z]*").value().text(), "m[a-z]*"); }

TEST(Glob, LongLabelsNeitherOverflowNorStall) {
    const std::string label(200'000, 'a');
    auto many_stars = lib::glob::compile("*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(many_stars.ok());
    EXPECT_FALSE(many_stars->matches(label));
    auto tail = lib::glob::compile("**/*a");
    ASSERT_TRUE(tail.ok());
    EXPECT_TRUE(tail->matches(label));
}

TEST(Glob, WorkStaysWithinItsBoundForEveryTextLength) {
    // Patterns of many wildcards and sets are where a backtracking matcher would take quadratic time or worse.
    // Each token and each set range takes at least one character of the pattern, hence the bound.
    const std::pair<std::string, const char*> cases[] = {
        {"*a*a*a*a*a*a*a*a*b", "many stars"},
        {"**/*a/**/*b", "two component runs"},
        {"*[a-c][!d]*[a]?", "sets between stars"},
    };
    // Worked bound: the many-star pattern has 18 characters, so on a text of 100000 characters the
    // counter may reach at most 1800000.
    for (const auto& [pattern, reason] : cases) {
        const auto glob = lib::glob::compile(pattern).value();
        for (const std::size_t length : {0, 1, 1000, 100'000}) {
            std::size_t work = 0;
            (void)glob.matches(std::string(length, 'a'), &work);
            EXPECT_LE(work, length * pattern.size()) << reason << ", text of " << length;
            // A nonzero count shows that matches fills the counter, so the bound above cannot pass
            // by never counting; an empty text may need no step.
            if (length > 0) {
                EXPECT_GT(work, 0u) << reason;
            }
        }
    }
}

// An invalid byte counts as one character for ?, but the first byte of a two-byte set member,
// standing alone, does not match that member. The literals are split so that a hex escape does not
// also take the b.
TEST(Glob, InvalidUtf8InTheLabelOnlyMatchesWildcards) {
    auto any_one = lib::glob::compile("a?b").value();
    EXPECT_TRUE(
        any_one.matches("a\xFF"
                        "b"));
    auto set = lib::glob::compile("a[\xC3\xA9]b").value();
    EXPECT_TRUE(
        set.matches("a\xC3\xA9"
                    "b"));
    EXPECT_FALSE(
        set.matches("a\xC3"
                    "b"));
}

}  // namespace
