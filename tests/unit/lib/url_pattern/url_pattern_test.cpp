#include "lib/url_pattern/url_pattern.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "lib/url_pattern/url_pattern_parser.hpp"

namespace {

using lib::url_pattern::UrlPattern;
using lib::url_pattern::UrlPatternInit;

// A constructor string and what each of its eight components should be, protocol to hash; nullptr stands
// for a missing component.
struct ComponentCase {
    const char* input;
    std::array<const char*, 8> components;
    const char* reason;
};

void expect_components(const ComponentCase& c, const std::array<std::optional<std::string>, 8>& actual) {
    static const char* const names[] = {"protocol", "username", "password", "hostname",
                                        "port",     "pathname", "search",   "hash"};
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const std::optional<std::string> expected =
            c.components[i] != nullptr ? std::optional<std::string>(c.components[i]) : std::nullopt;
        EXPECT_EQ(actual[i], expected) << c.input << ", " << names[i] << ": " << c.reason;
    }
}

// How the access tables widen a page pattern before compiling it.
lib::Result<UrlPattern> widened(std::string_view source) {
    lib::Result<UrlPatternInit> init = lib::url_pattern::parse_constructor_string(source);
    if (!init) return lib::fail(init.error());
    if (!init->search || init->search->empty()) init->search = "*";
    if (!init->hash || init->hash->empty()) init->hash = "*";
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
    return UrlPattern::compile(init.value());
}

TEST(UrlPatternConstructorString, SplitsTheTextIntoComponents) {
    const ComponentCase cases[] = {
        {"http://*",
         {"http", nullptr, nullptr, "*", "", nullptr, nullptr, nullptr},
         "a hostname without a port gets the empty port"},
        {"http://*:*", {"http", nullptr, nullptr, "*", "*", nullptr, nullptr, nullptr}, "an explicit port wildcard"},
        {"https://*.example.com/*",
         {"https", nullptr, nullptr, "*.example.com", "", "/*", nullptr, nullptr},
         "hostname and pathname"},
        {"https://user\\:pass@host:8080/p?q=1#top",
         {"https", "user", "pass", "host", "8080", "/p", "q=1", "top"},
         "every component; the password's colon is escaped"},
        {"https://user:pass@host",
         {"https", "user:pass", nullptr, "host", "", nullptr, nullptr, nullptr},
         "an unescaped :pass is a named group of the username"},
        {"https://user@host",
         {"https", "user", nullptr, "host", "", nullptr, nullptr, nullptr},
         "a username without a password"},
        {"http://host?x",
         {"http", nullptr, nullptr, "host", "", "/", "x", nullptr},
         "a special scheme's pathname becomes / before a search"},
        {"http://host#f", {"http", nullptr, nullptr, "host", "", "/", "", "f"}, "a hash also fills in an empty search"},
        {"http://*/?", {"http", nullptr, nullptr, "*", "", "/", "", nullptr}, "an explicitly empty search"},
        {"http://*?",
         {"http", nullptr, nullptr, "*?", "", nullptr, nullptr, nullptr},
         "a ? right after a wildcard is a modifier, not the search"},
        {"http://*/", {"http", nullptr, nullptr, "*", "", "/", nullptr, nullptr}, "a pathname of just /"},
        {"http://[\\:\\:1]:8080/",
         {"http", nullptr, nullptr, "[\\:\\:1]", "8080", "/", nullptr, nullptr},
         "the colons inside IPv6 brackets are no port prefix"},
        {"data\\:text/*",
         {"data", nullptr, nullptr, "", "", "text/*", nullptr, nullptr},
         "a non-special scheme without // goes straight to the pathname, with an empty host"},
        {"foo://host/x",
         {"foo", nullptr, nullptr, "host", "", "/x", nullptr, nullptr},
         "a non-special scheme with // has an authority"},
        {"*://example.com/*",
         {"*", nullptr, nullptr, "example.com", "", "/*", nullptr, nullptr},
         "a wildcard protocol that matches special schemes"},
        {"http{s}?://example.com",
         {"http{s}?", nullptr, nullptr, "example.com", "", nullptr, nullptr, nullptr},
         "a group inside the protocol is not split"},
        {"https://example.com/:id?",
         {"https", nullptr, nullptr, "example.com", "", "/:id?", nullptr, nullptr},
         "a ? after a named group is a modifier, not the search"},
        {"https://example.com/(a|b)?",
         {"https", nullptr, nullptr, "example.com", "", "/(a|b)?", nullptr, nullptr},
         "a ? after a regexp group is a modifier too"},
    };
    for (const auto& c : cases) {
        lib::Result<UrlPatternInit> init = lib::url_pattern::parse_constructor_string(c.input);
        ASSERT_TRUE(init.ok()) << c.input << ": " << init.error();
        expect_components(c, {init->protocol, init->username, init->password, init->hostname, init->port,
                              init->pathname, init->search, init->hash});
    }
}

TEST(UrlPattern, RefusesPatternsThatDoNotParseOrCompile) {
    const struct {
        const char* input;
        const char* expected;  // a piece of the failure text
        const char* reason;
    } cases[] = {
        {"/books/*", "no protocol", "without a base URL a text needs a protocol"},
        {"", "no protocol", "the empty text"},
        {"data:text/*", "no protocol", "an unescaped :text is a named group, so the whole text is a pathname"},
        {"http://[::1]/", "missing group name", "colons of an IPv6 hostname must be escaped"},
        {"https://example.com/:", "missing group name", "a colon without a name"},
        {"https://example.com/(a", "unclosed regular expression group", "an unclosed regexp group"},
        {"https://example.com/(a(b))", "capturing group", "a capturing group inside a regexp group"},
        {"https://example.com/(?x)", "regular expression group", "a regexp group that starts with ?"},
        {"https://example.com/()", "empty regular expression group", "an empty regexp group"},
        {"https://example.com/:id/:id", "duplicate group name", "two groups of one name"},
        {"https://example.com/{a", "expected '}'", "an unclosed group"},
        {"https://example.com/a}", "expected the end", "a lone closing brace"},
        {"https://example.com:99999", "port", "a port out of range"},
        {"https://example.com:80x", "invalid port", "a port with letters"},
        {"https://exa mple.com", "invalid hostname", "a space in a hostname"},
        {"https://[\\:\\:g]/", "invalid IPv6 hostname", "a non-hex digit in an IPv6 hostname"},
        {"1ttp://example.com", "invalid protocol", "a scheme that starts with a digit"},
        {"https://example.com/((?=a))", "lookaround is not supported", "an unsupported regexp feature fails clearly"},
        {"https://example.com/(\\1)", "back references", "a back reference"},
        {"https://example.com/([a)", "invalid regular expression", "a malformed user regexp"},
    };
    for (const auto& c : cases) {
        lib::Result<UrlPattern> pattern = UrlPattern::parse(c.input);
        ASSERT_FALSE(pattern.ok()) << c.input << ": " << c.reason;
        EXPECT_NE(pattern.error().find(c.expected), std::string::npos)
            << c.input << ": " << c.reason << "; got: " << pattern.error();
    }
}

TEST(UrlPattern, NormalisesEachComponentPatternString) {
    const ComponentCase cases[] = {
        {"https://*.example.com/*",
         {"https", "*", "*", "*.example.com", "", "/*", "*", "*"},
         "missing components become *"},
        {"http://EXAMPLE.com:80/",
         {"http", "*", "*", "example.com", "", "/", "*", "*"},
         "the host is lowered, a default port is dropped"},
        {"https://example.com/books/:id(\\d+)",
         {"https", "*", "*", "example.com", "", "/books/:id(\\d+)", "*", "*"},
         "a named regexp group keeps its expression"},
        {"https://example.com/{foo}?/bar",
         {"https", "*", "*", "example.com", "", "/{foo}?/bar", "*", "*"},
         "an optional fixed group stays grouped"},
        {"https://example.com/:a{x}",
         {"https", "*", "*", "example.com", "", "{/:a}x", "*", "*"},
         "a name followed by a name character is grouped, so the name keeps its end"},
        {"https://example.com/(.*)",
         {"https", "*", "*", "example.com", "", "/*", "*", "*"},
         "an unnamed full wildcard written as a regexp becomes *"},
        {"https://example.com/caf\xC3\xA9/a b",
         {"https", "*", "*", "example.com", "", "/caf%C3%A9/a%20b", "*", "*"},
         "fixed path text is percent-encoded"},
        {"https://caf\xC3\xA9.com",
         {"https", "*", "*", "xn--caf-dma.com", "", "*", "*", "*"},
         "a hostname goes through IDNA"},
        {"https://example.com/?q=a b#x y",
         {"https", "*", "*", "example.com", "", "/", "q=a%20b", "x%20y"},
         "search and hash are percent-encoded"},
        {"data\\:text/*", {"data", "*", "*", "", "", "text/*", "*", "*"}, "an opaque pathname"},
    };
    for (const auto& c : cases) {
        lib::Result<UrlPattern> pattern = UrlPattern::parse(c.input);
        ASSERT_TRUE(pattern.ok()) << c.input << ": " << pattern.error();
        expect_components(c, {pattern->protocol(), pattern->username(), pattern->password(), pattern->hostname(),
                              pattern->port(), pattern->pathname(), pattern->search(), pattern->hash()});
    }
}

TEST(UrlPattern, CompilesComponentsToTheStandardsRegularExpressions) {
    using lib::url_pattern::Options;
    const Options pathname{"/", "/"};
    const Options hostname{".", ""};
    const Options plain{"", ""};
    const struct {
        const char* pattern;
        const Options& options;
        const char* expected;
        const char* reason;
    } cases[] = {
        {"/books/:id", pathname, "^\\/books(?:\\/([^\\/]+?))$", "a named segment takes the / before it as prefix"},
        {"/*", pathname, "^(?:\\/(.*))$", "a full wildcard with a prefix"},
        {"*", pathname, "^(.*)$", "a bare full wildcard"},
        {"/:a+", pathname, "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$", "a repeated group repeats its prefix"},
        {"/:a*", pathname, "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))?$", "zero or more adds a final ?"},
        {"{/x}?", pathname, "^(?:\\/x)?$", "an optional fixed group"},
        {"*.example.com", hostname, "^(.*)\\.example\\.com$", "fixed hostname text is escaped"},
        {":sub.example.com", hostname, "^([^\\.]+?)\\.example\\.com$", "a hostname segment stops at dots"},
        {"", plain, "^$", "an empty component matches only the empty text"},
        {":x", plain, "^([^]+?)$", "without a delimiter a segment takes any character"},
    };
    const lib::url_pattern::EncodingCallback identity = [](std::string_view v) -> lib::Result<std::string> {
        return std::string(v);
    };
    for (const auto& c : cases) {
        auto parts = lib::url_pattern::parse_pattern_string(c.pattern, c.options, identity);
        ASSERT_TRUE(parts.ok()) << c.pattern << ": " << parts.error();
        EXPECT_EQ(lib::url_pattern::generate_regular_expression(parts.value(), c.options), c.expected)
            << c.pattern << ": " << c.reason;
    }
}

struct MatchCase {
    const char* pattern;
    const char* url;
    bool matches;
    const char* reason;
};

void expect_matches(const MatchCase& c, const lib::Result<UrlPattern>& pattern) {
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->test(c.url), c.matches) << c.pattern << " against " << c.url << ": " << c.reason;
}

TEST(UrlPattern, TestsUrlsAsTheStandardDoes) {
    const MatchCase cases[] = {
        {"https://example.com/books/:id", "https://example.com/books/123", true, "a named group takes one segment"},
        {"https://example.com/books/:id", "https://example.com/books/1/2", false, "and only one segment"},
        {"https://example.com/books/:id", "https://example.com/books/", false, "a named group is not empty"},
        {"https://example.com/books/:id?", "https://example.com/books", true, "an optional group may be absent"},
        {"https://example.com/books/:id?", "https://example.com/books/7", true, "or present"},
        {"https://example.com/f/:rest+", "https://example.com/f/a/b/c", true, "one or more segments"},
        {"https://example.com/f/:rest+", "https://example.com/f", false, "one or more needs one"},
        {"https://example.com/f/:rest*", "https://example.com/f", true, "zero or more allows none"},
        {"https://example.com/{foo}?bar", "https://example.com/bar", true, "an optional fixed group absent"},
        {"https://example.com/{foo}?bar", "https://example.com/foobar", true, "an optional fixed group present"},
        {"https://example.com/(\\d+)", "https://example.com/42", true, "a regexp group"},
        {"https://example.com/(\\d+)", "https://example.com/x42", false, "a regexp group must match all"},
        {"https://example.com/:id(\\d+)", "https://example.com/42", true, "a named regexp group"},
        {"https://example.com/(a|b)/x", "https://example.com/b/x", true, "alternation inside a regexp group"},
        {"https://example.com/*", "https://example.com/any/path/at/all", true, "a full wildcard"},
        {"https://*.example.com/*", "https://a.b.example.com/x", true, "a subdomain wildcard"},
        {"https://*.example.com/*", "https://example.com/", false, "the dot before the domain is required"},
        {"https://*.example.com/*", "https://a.example.org/", false, "the domain must match"},
        {"https://:sub.example.com/", "https://a.b.example.com/", false, "a hostname segment spans no dot"},
        {"https://EXAMPLE.com/*", "https://example.com/", true, "the hostname pattern is lowered like the URL"},
        {"https://example.com/A", "https://example.com/a", false, "the pathname is case-sensitive"},
        {"http://example.com:8080/*", "http://example.com:8080/x", true, "an explicit port"},
        {"http://example.com:8080/*", "http://example.com/x", false, "an explicit port requires it"},
        {"http://example.com:80/*", "http://example.com/x", true, "a default port is the empty port"},
        {"http://example.com/*", "http://example.com:80/x", true, "the URL drops its default port too"},
        {"https://example.com/x?q=1", "https://example.com/x?q=1", true, "an exact search"},
        {"https://example.com/x?q=1", "https://example.com/x?q=2", false, "a different search"},
        {"https://example.com/x?q=1", "https://example.com/x", false, "a missing search is the empty search"},
        {"https://example.com/*\\?q=1", "https://example.com/a/b?q=1", true, "an escaped ? after * starts the search"},
        {"https://example.com/*?", "https://example.com/", true, "an unescaped ? after * makes the wildcard optional"},
        {"https://example.com/*#top", "https://example.com/x#top", true, "an exact hash"},
        {"https://example.com/*#top", "https://example.com/x", false, "a missing hash is the empty hash"},
        {"https://example.com/\\:x", "https://example.com/:x", true, "an escaped colon is literal"},
        {"https://example.com/caf\xC3\xA9", "https://example.com/caf%C3%A9", true, "fixed text is encoded"},
        {"https://example.com/caf\xC3\xA9", "https://example.com/caf\xC3\xA9", true, "as the URL is"},
        {"https://caf\xC3\xA9.com/*", "https://xn--caf-dma.com/", true, "hostnames compare in punycode"},
        {"https://user:*@example.com/*", "https://user:secret@example.com/", true, "userinfo patterns"},
        {"https://user:*@example.com/*", "https://other:secret@example.com/", false, "a different user"},
        {"*://example.com/*", "ftp://example.com/x", true, "a wildcard protocol"},
        {"http{s}?://example.com/*", "https://example.com/", true, "an optional letter in the protocol"},
        {"http{s}?://example.com/*", "http://example.com/", true, "the same without it"},
        {"http{s}?://example.com/*", "wss://example.com/", false, "another scheme"},
        {"http://[\\:\\:1]/*", "http://[::1]/x", true, "an IPv6 hostname"},
        {"http://[\\:\\:1]:8080/*", "http://[0:0::1]:8080/x", true, "the URL's IPv6 address is compressed"},
        {"http://[\\:\\:AB]/*", "http://[::ab]/", true, "an IPv6 hostname pattern is lowered"},
        {"http://127.0.0.1/*", "http://127.1/", true, "the URL's IPv4 address is normalised"},
        {"data\\:text/*", "data:text/plain,hello", true, "an opaque path"},
        {"data\\:text/*", "data:image/png,x", false, "an opaque path that differs"},
        {"https://example.com/*", "not a url", false, "a text that is no URL matches nothing"},
        {"https://example.com/*", "/relative", false, "a relative URL has no base and matches nothing"},
    };
    for (const MatchCase& c : cases) expect_matches(c, UrlPattern::parse(c.pattern));
}

TEST(UrlPattern, RemotePagePatternsMatchAsTheAccessTablesSay) {
    const MatchCase cases[] = {
        {"http://*", "http://10.0.0.5/", true, "any host on the default port"},
        {"http://*", "http://servidor/a/b?c=1#d", true, "any path, query and fragment"},
        {"http://*", "http://user:pw@host/", true, "any username and password"},
        {"http://*", "http://host:80/", true, "an explicit default port is no port"},
        {"http://*", "http://host:8080/", false, "another port is refused"},
        {"http://*", "https://host/", false, "another scheme is refused"},
        {"http://*:*", "http://10.0.0.5:8080/play/1?x#y", true, "any port"},
        {"http://*:*", "http://host/", true, "including no port"},
        {"http://*:*", "https://host:8080/", false, "but only http"},
        {"https://*", "https://host/", true, "https on its default port"},
        {"https://*", "https://host:443/x", true, "an explicit 443 is no port"},
        {"https://*", "https://host:8443/", false, "another https port"},
        {"https://*:*", "https://host:8443/", true, "any https port"},
        {"https://*:*", "http://host:8443/", false, "not plain http"},
        {"http://*:*", "file:///C:/x.html", false, "a file URL"},
        {"https://*:*", "ftp://host/", false, "an ftp URL"},
        {"http://*:*", "pelorant://pelorant.invalid/index.html", false, "the local scheme"},
        {"http://*/", "http://host/deep/path", true, "a / pathname is widened to any path"},
        {"http://*/?", "http://host/?q=1", true, "an empty search is widened"},
        {"http://*#", "http://host/#frag", true, "an empty hash is widened"},
        {"http://*/#", "http://host/x#frag", true, "an empty hash after a / pathname"},
        {"http://*/?#", "http://host/a?b#c", true, "all three at once"},
        {"http://*/x", "http://host/y", false, "a real pathname is not widened"},
        {"http://*/?q=1", "http://host/?q=2", false, "a real search is not widened"},
    };
    for (const MatchCase& c : cases) expect_matches(c, widened(c.pattern));
}

TEST(UrlPattern, WideningIsNeededForASlashPathname) {
    // Unwidened, "/" is an exact pathname and "?" an exact empty search.
    EXPECT_FALSE(UrlPattern::parse("http://*/").value().test("http://host/deep"));
    EXPECT_FALSE(UrlPattern::parse("http://*/?").value().test("http://host/?q=1"));
    EXPECT_EQ(widened("http://*/").value().pathname(), "*");
}

TEST(UrlPattern, TestsAParsedUrlWithoutParsingAgain) {
    const UrlPattern pattern = UrlPattern::parse("https://*.example.com/*").value();
    const lib::url::Url url = lib::url::parse("https://www.example.com/a").value();
    EXPECT_TRUE(pattern.test(url));
    lib::url::Url other = url;
    other.host = "www.example.org";
    EXPECT_FALSE(pattern.test(other));
}

TEST(UrlPattern, CompilesComponentTextsWithMissingOnesAsWildcards) {
    UrlPatternInit init;
    init.protocol = "https:";
    init.hostname = "example.com";
    init.search = "?a=1";
    init.hash = "#x";
    const UrlPattern pattern = UrlPattern::compile(init).value();
    EXPECT_EQ(pattern.protocol(), "https");
    EXPECT_EQ(pattern.port(), "*");
    EXPECT_EQ(pattern.search(), "a=1");
    EXPECT_EQ(pattern.hash(), "x");
    EXPECT_TRUE(pattern.test("https://example.com:1234/any?a=1#x"));
    EXPECT_FALSE(pattern.has_regexp_groups());
    EXPECT_TRUE(UrlPattern::parse("https://example.com/(\\d+)").value().has_regexp_groups());
}

TEST(UrlPattern, LongUrlsNeitherCrashNorStall) {
    const std::string path(100 * 1024, 'a');
    const std::string url = "http://host:8080/" + path + "?" + path + "#" + path;
    EXPECT_TRUE(widened("http://*:*").value().test(url));
    EXPECT_TRUE(UrlPattern::parse("http://*:*/:a+").value().test(url));
    EXPECT_FALSE(UrlPattern::parse("http://*:*/*b").value().test(url));
    // A nested repetition that makes backtracking engines take exponential time.
    EXPECT_FALSE(UrlPattern::parse("http://*:*/((?:a|a)*)b").value().test(url));
    const std::string host(60 * 1024, 'h');
    EXPECT_FALSE(UrlPattern::parse("https://*.example.com/*").value().test("https://" + host + ".example.org/"));
}

TEST(UrlPattern, CopiesShareNothingMutable) {
    const UrlPattern original = UrlPattern::parse("https://example.com/:id").value();
    const UrlPattern copy = original;
    EXPECT_TRUE(copy.test("https://example.com/1"));
    EXPECT_TRUE(original.test("https://example.com/2"));
}

}  // namespace
