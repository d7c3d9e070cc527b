#include "lib/semver/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lib::semver::Version;

Version v(const std::string& text) {
    auto parsed = lib::semver::parse(text);
    EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error());
    return parsed.ok() ? parsed.value() : Version{};
}

TEST(SemverParse, ReadsEveryPart) {
    EXPECT_EQ(v("0.1.3"), (Version{0, 1, 3, "", ""}));
    EXPECT_EQ(v("1.2.3-rc.1+build.007"), (Version{1, 2, 3, "rc.1", "build.007"}));
    EXPECT_EQ(v("1.2.3+b-c"), (Version{1, 2, 3, "", "b-c"}));
    EXPECT_EQ(v("1.2.3-a-b--c"), (Version{1, 2, 3, "a-b--c", ""}));
    EXPECT_EQ(v("18446744073709551615.0.0"), (Version{18446744073709551615u, 0, 0, "", ""}));
    EXPECT_EQ(v("1.0.0-0A.is.legal"), (Version{1, 0, 0, "0A.is.legal", ""}));
}

TEST(SemverParse, RefusesWhatIsNoVersion) {
    struct Case {
        std::string text, reason;
    };
    const Case cases[] = {
        {"", "empty"},
        {"1.2", "two numbers"},
        {"1.2.3.4", "four numbers"},
        {"v1.2.3", "a leading v is the caller's"},
        {"V1.2.3", "capital V"},
        {" 1.2.3", "leading blank"},
        {"1.2.3 ", "trailing blank"},
        {"01.2.3", "leading zero in major"},
        {"1.02.3", "leading zero in minor"},
        {"1.2.03", "leading zero in patch"},
        {"18446744073709551616.0.0", "major beyond 64 bits"},
        {"1..3", "empty minor"},
        {"1.2.3-", "empty pre-release"},
        {"1.2.3+", "empty build metadata"},
        {"1.2.3-a..b", "empty pre-release identifier"},
        {"1.2.3-01", "leading zero in a numeric pre-release identifier"},
        {"1.2.3-a_b", "character outside the identifier set"},
        {"1.2.3+a+b", "second plus"},
        {"-1.2.3", "sign"},
    };
    for (const auto& c : cases) {
        auto parsed = lib::semver::parse(c.text);
        EXPECT_FALSE(parsed.ok()) << c.reason;
        if (!parsed.ok()) {
            EXPECT_NE(parsed.error().find(c.text), std::string::npos) << c.reason;
        }
    }
}

TEST(SemverParse, KeepsLeadingZerosInBuildMetadata) { EXPECT_EQ(v("1.0.0+001").build, "001"); }

TEST(SemverCompare, OrdersByPrecedenceThenBuildMetadata) {
    // Each version ranks strictly above the one before it.
    const std::vector<std::string> ascending = {
        "0.1.2",
        "0.1.3-alpha",
        "0.1.3-alpha.1",
        "0.1.3-alpha.beta",
        "0.1.3-beta",
        "0.1.3-beta+zzz",  // build metadata breaks the tie between equal pre-releases only
        "0.1.3-beta.2",
        "0.1.3-beta.11",                    // numeric identifiers by value
        "0.1.3-beta.99999999999999999999",  // beyond 64 bits, still by value
        "0.1.3-rc.1",
        "0.1.3",      // a release ranks above its pre-releases
        "0.1.3+1",    // build metadata ranks the same version higher
        "0.1.3+1.a",  // more identifiers rank higher
        "0.1.3+01",   // equal value: more digits higher
        "0.1.3+2",
        "0.1.3+10",  // numeric by value, not by text
        "0.1.3+B",   // numeric below alphanumeric; "B" below "a" by bytes
        "0.1.3+a",
        "0.1.3+a-",  // a prefix ranks below the longer text
        "0.1.3+ab",
        "0.1.4-0",
        "0.1.4",
        "0.2.0",
        "1.0.0",
        "18446744073709551615.0.0",
    };
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            int order = lib::semver::compare(v(ascending[i]), v(ascending[j]));
            int expected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ((order > 0) - (order < 0), expected) << ascending[i] << " vs " << ascending[j];
        }
    }
    EXPECT_TRUE(v("0.1.3+2") > v("0.1.3"));
    EXPECT_TRUE(v("0.1.3-beta") < v("0.1.3"));
}

TEST(SemverToString, WritesTheVersionBack) {
    for (std::string text : {"0.1.3", "1.2.3-rc.1", "1.2.3+007", "1.2.3-x.7+y.8"}) {
        EXPECT_EQ(lib::semver::to_string(v(text)), text);
    }
}

}  // namespace
