/*
 * Tests the URL parser against the shared web-platform test data and against hand-written tables.
 * The data file is read as text, and its unpaired UTF-16 surrogate escapes are replaced so the
 * JSON reader accepts it. Each case is then parsed, with its base when it has one, and compared
 * field by field through the web-API getters. Further tables cover the client's addresses, refused
 * inputs, UTS #46 host mapping, resolution against a base, stripping, random and very long input,
 * basic_parse state overrides, credential setters and the special-scheme table.
 */
#include "lib/url/url.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lib::url::State;
using lib::url::Url;

// The web-platform-tests cases, kept in the repository (see the README beside them).
const std::string wpt_cases_file = PELORANT_SOURCE_DIR "/tests/fixtures/wpt-url/urltestdata.json";

// OR-ing 0x20 folds 'A'-'F' onto 'a'-'f', so one range check covers both letter cases.
bool is_hex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// The test data holds unpaired UTF-16 surrogates, which the web API turns into U+FFFD before the parser runs;
// the JSON reader would refuse them, so they are replaced in the text first.
std::string replace_lone_surrogates(const std::string& text) {
    const auto unit_at = [&](std::size_t i) -> long {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            if (!is_hex(text[k])) return -1;
        }
        return std::stol(text.substr(i + 2, 4), nullptr, 16);
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out.push_back(text[i++]);
            continue;
        }
        const long unit = unit_at(i);
        if (unit < 0) {
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        const long next = unit_at(i + 6);
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            out.append(text, i, 12);
            i += 12;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += "\\uFFFD";
            i += 6;
        } else {
            out.append(text, i, 6);
            i += 6;
        }
    }
    return out;
}

// Returns a null value when the file cannot be opened. Because exceptions are off in parse,
// malformed JSON gives a discarded value. Neither is an array, so the test's assertion names the
// file.
nlohmann::json read_wpt_cases() {
    std::ifstream file(wpt_cases_file, std::ios::binary);
    if (!file) return nlohmann::json();
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(replace_lone_surrogates(text.str()), nullptr, false);
}

// The getters of the web API, as the test data names them.
std::string host_text(const Url& url) { return url.hostname() + (url.port ? ":" + url.port_text() : ""); }

// Returns an empty string when the case passes and a list of mismatches otherwise. A failure case
// passes only if parsing fails. Otherwise each getter is compared only when the case has that key.
std::string check_case(const nlohmann::json& c) {
    const std::string input = c["input"];
    lib::Result<Url> parsed =
        c["base"].is_null() ? lib::url::parse(input) : lib::url::parse(input, c["base"].get<std::string>());
    if (c.value("failure", false)) {
        return parsed ? "parsed, expected failure: " + parsed->href() : "";
    }
    if (!parsed) return "failed (" + parsed.error() + "), expected " + c["href"].get<std::string>();
    const Url& url = *parsed;
    const std::pair<const char*, std::string> fields[] = {
        {"href", url.href()},       {"protocol", url.protocol()}, {"username", url.username},
        {"password", url.password}, {"host", host_text(url)},     {"hostname", url.hostname()},
        {"port", url.port_text()},  {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},       {"origin", url.origin()},
    };
    std::string problems;
    // Mismatches are joined with "; ", so one case reports every wrong field at once.
    for (const auto& [name, actual] : fields) {
        if (!c.contains(name)) continue;
        const std::string expected = c[name];
        if (actual != expected) problems += std::string(name) + " \"" + actual + "\", expected \"" + expected + "\"; ";
    }
    return problems;
}

// Entries that are not objects are skipped and are not counted. The pass count is printed even
// when all cases pass. The bound of 500 keeps an empty or truncated data file from passing.
TEST(UrlWebPlatformData, EveryCaseParsesAsExpected) {
    const nlohmann::json cases = read_wpt_cases();
    ASSERT_TRUE(cases.is_array()) << "cannot read " << wpt_cases_file;
    int total = 0;
    int passed = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& c = cases[index];
        if (!c.is_object()) continue;  // comment lines
        ++total;
        const std::string problem = check_case(c);
        if (problem.empty()) {
            ++passed;
        } else {
            // The input and base are JSON-dumped, so control characters show as escapes in the
            // failure message.
            ADD_FAILURE() << "case " << index << ": input " << c["input"].dump() << " base " << c["base"].dump() << ": "
                          << problem;
        }
    }
    std::cout << "[ wpt-url  ] " << passed << " of " << total << " cases pass\n";
    EXPECT_GT(total, 500);
}

// Expectations for one URL parsed without a base. port is the port text, empty when the URL has no
// port or its default port was dropped. why labels the row in the scoped trace.
struct ClientCase {
    const char* input;
    const char* href;
    const char* origin;
    const char* hostname;
    const char* port;
    const char* why;
};

TEST(UrlParse, HandlesTheAddressesTheClientUses) {
    const ClientCase cases[] = {
        {"http://192.168.1.20:8080/play/1", "http://192.168.1.20:8080/play/1", "http://192.168.1.20:8080",
         "192.168.1.20", "8080", "a classroom server on a port keeps it in the origin"},
        {"HTTP://Pelorant.Local:80/", "http://pelorant.local/", "http://pelorant.local", "pelorant.local", "",
         "scheme and host are lower-cased, the default port is dropped"},
        {"https://pelorant:443/?equipo=compartido", "https://pelorant/?equipo=compartido", "https://pelorant",
         "pelorant", "", "the default https port is dropped"},
        {"https://pelorant:80/", "https://pelorant:80/", "https://pelorant:80", "pelorant", "80",
         "only the scheme's own default port is dropped"},
        {"pelorant://pelorant.invalid/index.html", "pelorant://pelorant.invalid/index.html", "null", "pelorant.invalid",
         "", "the local screen's custom scheme has an opaque origin but a host"},
        {"pelorant://Pelorant.Invalid:80/", "pelorant://Pelorant.Invalid:80/", "null", "Pelorant.Invalid", "80",
         "a non-special scheme keeps host case and every port"},
        {"http://[::1]:3000/", "http://[::1]:3000/", "http://[::1]:3000", "[::1]", "3000", "IPv6 loopback"},
        {"http://[0:0:0:0:0:ffff:7f00:1]/", "http://[::ffff:7f00:1]/", "http://[::ffff:7f00:1]", "[::ffff:7f00:1]", "",
         "the longest zero run is compressed"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "http://[1:0:0:2::3]", "[1:0:0:2::3]", "",
         "the longer of two zero runs is compressed"},
        {"http://[::127.0.0.1]/", "http://[::7f00:1]/", "http://[::7f00:1]", "[::7f00:1]", "",
         "an embedded IPv4 address becomes two pieces"},
        {"http://0x7f.1/", "http://127.0.0.1/", "http://127.0.0.1", "127.0.0.1", "", "hex and short IPv4 forms"},
        {"http://0177.0.0.01/", "http://127.0.0.1/", "http://127.0.0.1", "127.0.0.1", "", "octal IPv4 parts"},
        {"ws://h:80/a", "ws://h/a", "ws://h", "h", "", "ws has port 80 as default"},
        {"wss://h:443/a", "wss://h/a", "wss://h", "h", "", "wss has port 443 as default"},
        {"ftp://h:21/", "ftp://h/", "ftp://h", "h", "", "ftp has port 21 as default"},
        {"http://h/a/./b/../c/%2e%2E/d", "http://h/a/d", "http://h", "h", "", "dot segments, also percent-encoded"},
        {"http://bücher.example/", "http://xn--bcher-kva.example/", "http://xn--bcher-kva.example",
         "xn--bcher-kva.example", "", "a non-ASCII host goes through IDNA"},
        {"file:///C|/dir/../x", "file:///C:/x", "null", "", "", "a drive letter is normalised and never popped"},
        {"blob:https://h:8443/id", "blob:https://h:8443/id", "https://h:8443", "", "",
         "a blob URL has the origin of its inner URL"},
    };
    for (const auto& c : cases) {
        // The trace attaches the row's reason to every expectation below. ASSERT ends the row
        // before url-> is used on a failed parse.
        SCOPED_TRACE(c.why);
        const auto url = lib::url::parse(c.input);
        ASSERT_TRUE(url) << c.input << ": " << url.error();
        EXPECT_EQ(url->href(), c.href);
        EXPECT_EQ(url->origin(), c.origin);
        EXPECT_EQ(url->hostname(), c.hostname);
        EXPECT_EQ(url->port_text(), c.port);
    }
}

// Each input must be refused without a base; the second element is only printed on failure. For
// example, 65536 is one more than the largest 16-bit port.
TEST(UrlParse, RefusesBrokenAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://", "a special URL needs a host"},
        {"http://h:65536/", "port out of range"},
        {"http://h:8o/", "port with a letter"},
        {"http://[::1/", "unclosed IPv6 bracket"},
        {"http://[1::2::3]/", "two compressions"},
        {"http://256.0.0.1.2/", "too many IPv4 parts"},
        {"http://1.2.3.256/", "IPv4 part above 255"},
        {"http://a b/", "space in a host"},
        {"http://%25/", "percent-encoded percent in a host"},
        {"http://xn--a/", "invalid Punycode"},
        {"index.html", "relative without a base"},
        {"", "empty input without a base"},
    };
    for (const auto& [input, why] : cases) {
        EXPECT_FALSE(lib::url::parse(input)) << why << ": " << input;
    }
}

// Host names go through UTS #46 ToASCII with the URL parser's settings: non-transitional, CheckBidi and
// CheckJoiners on, CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off, all-ASCII labels exempt from the Bidi
// rule. nullptr marks a failure.
TEST(UrlHost, DomainToAsciiFollowsUts46WithTheUrlSettings) {
    // The 70-letter label with ü is over 63 bytes. The four 63-letter labels with their dots take
    // 256 bytes before the last label, over 253. Both rows still expect success because no length
    // limit applies.
    const std::string long_label(70, 'a');
    const std::string label_63(63, 'a');
    const std::string long_domain = label_63 + "." + label_63 + "." + label_63 + "." + label_63 + ".";
    const std::string long_label_url = "http://\u00FC" + long_label + "/";
    const std::string long_label_href = "http://xn--" + long_label + "-tgh/";
    const std::string long_domain_url = "http://" + long_domain + "\u00FC/";
    const std::string long_domain_href = "http://" + long_domain + "xn--tda/";
    std::string many_labels_url = "http://", many_labels_href = "http://";
    // 2000 rounds add 4000 labels, half of them Arabic, and build the expected href in step, so
    // every label is checked in a bidi domain.
    for (int i = 0; i < 2000; ++i) {
        many_labels_url += "\u00E9.\u0628.";
        many_labels_href += "xn--9ca.xn--ngb.";
    }
    many_labels_url += "/";
    many_labels_href += "/";
    // href is the expected result, or nullptr when parse must fail. The c_str() pointers stay
    // valid because the strings above outlive the table.
    const struct {
        const char* input;
        const char* href;
        const char* why;
    } cases[] = {
        {"http://\u00E9!x/", "http://xn--!x-9ia/", "a symbol in a non-ASCII label is valid without the STD3 rules"},
        {"http://\u00E9$&()+,;=`{}~x/", "http://xn--$&()+,;=`{}~x-9gb/", "more symbols"},
        {"http://\u00E9\"'*x/", "http://xn--\"'*x-9oa/", "quotes and the asterisk"},
        {"http://w\u00D7\u00DF/", "http://xn--w-9eay/", "a deviation character stays, beside a symbol"},
        {"http://\u00E9\uFF1Cx/", nullptr, "a full-width '<' maps to a forbidden code point"},
        {"http://<\u0338/", "http://xn--gdh/", "NFC joins '<' and a combining long solidus into one code point"},
        {"http://a.>\u0338/", "http://a.xn--hdh/", "the same with '>'"},
        {"http://%3C%CC%B8/", "http://xn--gdh/", "the same percent-encoded"},
        {"http://<\u0301/", nullptr, "a '<' that the combining mark after it does not join"},
        {"http://\u00E9.a<b/", nullptr, "a forbidden code point in an ASCII label of a non-ASCII domain"},
        {"http://ab--\u00FC/", "http://xn--ab---3ra/", "hyphens in positions 3 and 4"},
        {"http://-\u00FC/", "http://xn----eha/", "a leading hyphen"},
        {"http://\u00FC-/", "http://xn----dha/", "a trailing hyphen"},
        {"http://-x-.\u00FC/", "http://-x-.xn--tda/", "an ASCII label with hyphens beside a non-ASCII one"},
        {"http://xn--xn---3ra/", nullptr, "a label decoded from Punycode that begins with xn--"},
        {long_label_url.c_str(), long_label_href.c_str(), "a label over 63 bytes"},
        {long_domain_url.c_str(), long_domain_href.c_str(), "a domain over 253 bytes"},
        {many_labels_url.c_str(), many_labels_href.c_str(), "many labels, in a bidi domain"},
        {"http://.\u00FC../", "http://.xn--tda../", "empty labels"},
        {"http://a\u00ADb.\u00FC/", "http://ab.xn--tda/", "a soft hyphen is ignored"},
        {"http://\u00E9\uFEFFx/", "http://xn--x-9fa/", "a zero-width no-break space is ignored"},
        {"http://a\uFE0Fb/", "http://ab/", "a variation selector is ignored"},
        {"http://\u00AD/", nullptr, "a host of ignored code points only is empty"},
        {"http://\u00C9X/", "http://xn--x-9fa/", "upper case maps to lower case"},
        {"http://\u00FC\u3002a/", "http://xn--tda.a/", "an ideographic full stop separates labels"},
        {"http://\u00FC\uFF0Ea\uFF61\u00E9/", "http://xn--tda.a.xn--9ca/", "fullwidth and halfwidth full stops too"},
        {"http://a\u200Cb/", nullptr, "a zero-width non-joiner between letters that do not join"},
        {"http://a\u200Db/", nullptr, "a zero-width joiner not after a virama"},
        {"http://\u0628\u200C\u064A/", "http://xn--ngb2ev20h/", "a zero-width non-joiner between joining letters"},
        {"http://\u0915\u094D\u200D\u0937/", "http://xn--11b2ezcw70k/", "a zero-width joiner after a virama"},
        {"http://a.\u0628/", "http://a.xn--ngb/", "a left-to-right label in a bidi domain"},
        {"http://a\u0628/", nullptr, "a left-to-right label holding an Arabic letter"},
        {"http://1.\u064A/", "http://1.xn--mhb/", "an all-ASCII label is exempt from the Bidi rule"},
        {"http://a-.xn--ngb/", "http://a-.xn--ngb/", "even beside a right-to-left label written in Punycode"},
        {"http://1\u00E9.\u0628/", nullptr, "a non-ASCII label that starts with a digit in a bidi domain"},
        {"http://\u0628.x.1\u00E9/", nullptr, "the same after the right-to-left label"},
        {"http://1\u00E9.xn--ngb/", nullptr, "the same beside Punycode that decodes to a right-to-left label"},
        {"http://1\u00E9.\u00E9/", "http://xn--1-bga.xn--9ca/", "no right-to-left label, no Bidi rule"},
        {"http://\u0628"
         "1/",
         "http://xn--1-0mc/", "a right-to-left label that ends in a European digit"},
        {"http://\u0628"
         "1\u0661/",
         nullptr, "European and Arabic-Indic digits in one right-to-left label"},
        {"http://\u0308a/", nullptr, "a label that starts with a combining mark"},
        {"http://xn--a/", nullptr, "Punycode for U+0080, which is disallowed"},
        {"http://xn--/", nullptr, "empty Punycode"},
        {"http://xn--abc-/", nullptr, "Punycode that decodes to ASCII only"},
        {"http://xn--u-ccb/", nullptr, "Punycode that decodes to a label not in NFC"},
        {"http://xn--\u00FC/", nullptr, "a Punycode label holding a non-ASCII code point"},
        {"http://xn--tda.xn--/", nullptr, "one bad Punycode label among good ones"},
        {"http://XN--TDA/", "http://xn--tda/", "valid Punycode in upper case"},
        {"http://%C3%BC/", "http://xn--tda/", "percent-encoded UTF-8"},
        {"http://%C3/", nullptr, "percent-encoded bytes that are not UTF-8"},
    };
    // A nullptr row passes only on failure and prints any href produced. A success row reports the
    // parser's error instead of dereferencing a failed result.
    for (const auto& c : cases) {
        const auto url = lib::url::parse(c.input);
        if (c.href == nullptr) {
            EXPECT_FALSE(url) << c.why << ": " << c.input << " gave " << (url ? url->href() : "");
        } else if (!url) {
            ADD_FAILURE() << c.why << ": " << c.input << ": " << url.error();
        } else {
            EXPECT_EQ(url->href(), c.href) << c.why;
        }
    }
}

// The base path loses its last segment, and ".." pops ui, giving /img/. Spaces become %20 in the
// path, query and fragment alike. A base that does not parse makes the whole parse fail.
TEST(UrlParse, ResolvesAgainstABase) {
    const auto url = lib::url::parse("../img/a b.png?x=1 2#f g", "pelorant://pelorant.invalid/ui/index.html");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "pelorant://pelorant.invalid/img/a%20b.png?x=1%202#f%20g");
    EXPECT_FALSE(lib::url::parse("x", "not a url"));
}

TEST(UrlParse, StripsControlsAndSpacesAroundAndTabsAndNewlinesInside) {
    // The leading space and \x01 are trimmed, and so are the trailing space and \x1f. The tab,
    // newline and carriage return inside are deleted, not replaced, so /a\nb\r/ becomes /ab/.
    const auto url = lib::url::parse(" \x01http://h\t/a\nb\r/ \x1f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "http://h/ab/");
}

TEST(UrlParse, SurvivesRandomAndLongInput) {
    // A fixed seed keeps the run reproducible; the only check is that nothing crashes or hangs.
    std::uint32_t state = 12345;
    // Linear congruential step with unsigned wrap-around modulo 2^32. The top eight bits are
    // returned, giving 0 to 255.
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    // Characters that lead the parser into its scheme, separator, IPv6, percent and IPv4 paths,
    // plus a tab, a control character and multi-byte sequences.
    const std::string alphabet = "htpsfile:/\\?#@[]%.0123456789xXaA\t \x01\xC3\xBC\xE3\x80\x82|";
    const auto base = lib::url::parse("http://user:pw@h:81/a/b?q#f");
    ASSERT_TRUE(base);
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        const auto length = next() % 40;
        for (unsigned i = 0; i < length; ++i) {
            // Odd rounds use arbitrary bytes; even rounds draw from the alphabet.
            input.push_back(round % 2 ? static_cast<char>(next()) : alphabet[next() % alphabet.size()]);
        }
        // The base is passed by pointer. Any input that parses must also serialise its href and
        // origin without crashing.
        if (const auto url = lib::url::parse(input, &*base)) {
            (void)url->href();
            (void)url->origin();
        }
    }
    // One 100,000-letter segment is followed by 50,000 slashes. Each slash opens a new segment, so
    // the path has 1 + 50,000 = 50,001 segments.
    const std::string long_path = "http://h/" + std::string(100000, 'a') + std::string(50000, '/');
    const auto url = lib::url::parse(long_path + "?" + std::string(100000, '%'));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path.size(), 50001u);
    // A host of 100,000 digits ends in a number, so it is read as IPv4. It is far too large for an
    // address and must be refused.
    EXPECT_FALSE(lib::url::parse("http://" + std::string(100000, '1') + "/"));
}

// One override row. state is passed to basic_parse as the state override, ok is the expected
// status, and href is the expected result. href equals url whenever the override must be refused.
struct OverrideCase {
    const char* url;
    State state;
    const char* input;
    bool ok;
    const char* href;
    const char* why;
};

// Each row parses url and then runs basic_parse on input with one state override. A refused
// override must leave the href as it was.
TEST(UrlBasicParse, StateOverridesChangeOnePart) {
    const OverrideCase cases[] = {
        {"http://h/", State::Hostname, "EXAMPLE.com", true, "http://example.com/", "host is lower-cased"},
        {"http://h/", State::Hostname, "a:8080", false, "http://h/", "a hostname override takes no port"},
        {"http://h/", State::Hostname, "", false, "http://h/", "a special URL keeps its host"},
        {"http://h/", State::Host, "a:8080", true, "http://a:8080/", "a host override takes a port"},
        {"http://h/", State::Port, "8080", true, "http://h:8080/", "port"},
        {"http://h:8080/", State::Port, "80", true, "http://h/", "the default port is dropped"},
        {"http://h/", State::Port, "8080abc", true, "http://h:8080/", "digits up to the first other character"},
        {"http://h/", State::Port, "abc", false, "http://h/", "no digits"},
        {"http://h/", State::Port, "65536", false, "http://h/", "port out of range"},
        {"https://h/", State::SchemeStart, "http:", true, "http://h/", "special to special"},
        {"https://h:80/", State::SchemeStart, "http:", true, "http://h/", "the new default port is dropped"},
        {"https://h/", State::SchemeStart, "foo:", true, "https://h/", "special to non-special is ignored"},
        {"https://h/", State::SchemeStart, "1x:", false, "https://h/", "a scheme starts with a letter"},
        {"http://h/x", State::PathStart, "/a/../b", true, "http://h/b", "dot segments in a path"},
        {"http://h/x", State::PathStart, "a?b#c", true, "http://h/a%3Fb%23c", "? and # belong to the path"},
        {"http://h/", State::Query, "a b'\"#", true, "http://h/?a%20b%27%22%23", "special-query set"},
        {"foo://h/", State::Query, "a b'\"", true, "foo://h/?a%20b'%22", "query set of non-special URLs"},
        {"http://h/", State::Fragment, "a b`#", true, "http://h/#a%20b%60#", "fragment set"},
        {"file:///x", State::Hostname, "LocalHost", true, "file:///x", "localhost is the empty host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.input);
        auto url = lib::url::parse(c.url);
        ASSERT_TRUE(url);
        // The setters clear the part before they parse into it.
        if (c.state == State::PathStart) url->path.clear();
        if (c.state == State::Query) url->query.emplace();
        if (c.state == State::Fragment) url->fragment.emplace();
        // "80" on http equals the scheme default, so the port disappears. "foo:" on https reports
        // success yet changes nothing, because a special-to-non-special change is skipped, not
        // failed.
        const auto status = lib::url::basic_parse(c.input, *url, c.state);
        EXPECT_EQ(status.ok(), c.ok);
        EXPECT_EQ(url->href(), c.href);
    }
}

// A default-constructed Url with only a scheme. The OpaquePath override sets has_opaque_path and
// encodes with the C0-control set. The space stays, \x01 becomes %01, and each byte of the
// multi-byte sequence is escaped.
TEST(UrlBasicParse, OpaquePathOverrideEncodesC0Controls) {
    Url url;
    url.scheme = "data";
    const auto status = lib::url::basic_parse("text/plain,a b\x01\xC3\xBC", url, State::OpaquePath);
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(url.has_opaque_path);
    EXPECT_EQ(url.pathname(), "text/plain,a b%01%C3%BC");
}

// ':', '@', '/' and space are all percent-encoded in userinfo. An empty password removes the ':'
// separator and leaves the username alone before '@'.
TEST(UrlCredentials, SettersPercentEncodeTheUserinfoSet) {
    auto url = lib::url::parse("http://h/");
    ASSERT_TRUE(url);
    lib::url::set_username(*url, "a:b@c");
    lib::url::set_password(*url, "p/q w");
    EXPECT_EQ(url->href(), "http://a%3Ab%40c:p%2Fq%20w@h/");
    lib::url::set_password(*url, "");
    EXPECT_EQ(url->href(), "http://a%3Ab%40c@h/");
}

// default_port gives std::nullopt for file, a special scheme without a default. is_special_scheme
// compares case-sensitively, so scheme text must already be lower-case.
TEST(UrlSchemes, KnowsTheSpecialSchemesAndTheirPorts) {
    EXPECT_EQ(lib::url::default_port("http"), 80);
    EXPECT_EQ(lib::url::default_port("wss"), 443);
    EXPECT_EQ(lib::url::default_port("ftp"), 21);
    EXPECT_EQ(lib::url::default_port("file"), std::nullopt);
    EXPECT_TRUE(lib::url::is_special_scheme("file"));
    EXPECT_FALSE(lib::url::is_special_scheme("pelorant"));
    EXPECT_FALSE(lib::url::is_special_scheme("HTTP"));
}

}  // namespace
