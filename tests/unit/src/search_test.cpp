/*
 * Tests how the client finds a server. read_ping_answer parses a ping body, make_found_server and
 * found_server_json turn it into a result, and ping_server sends the HTTP request.
 * probe_candidates tries several addresses and picks a winner by list order. PingServer wraps a
 * loopback server whose status, body, content type, encoding and delay each test sets before
 * calling, and whose record of requests shows what the client actually sent, including that no
 * redirect was followed.
 */
#include "src/search.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <limits>

#include "shell/page_call.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pelorant::PingAnswer;

struct BodyCase {
    const char* reason;
    std::string body;
    std::optional<std::string> version;  // nothing: no answer
    // An api that is missing or unreadable falls back to 1, so the invalid-api cases below expect
    // 1.
    std::uint64_t api = 1;
};

TEST(ReadPingAnswer, AcceptsOnlyOneObjectNamingTheProductAndReadsVersionAndApi) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Worked cases: api 2.0, 2e0, -1 and "2" are not plain unsigned integers and fall back to 1.
    // 18446744073709551615 fits in 64 bits, while one more overflows and falls back to 1. A
    // missing version reads as an empty string.
    const BodyCase cases[] = {
        {"only app", R"({"app":"pelorant"})", "", 1},
        {"version and api", R"({"app":"pelorant","version":"1.4.0","api":2})", "1.4.0", 2},
        {"api 0", R"({"app":"pelorant","api":0})", "", 0},
        {"api with a fraction", R"({"app":"pelorant","api":2.0})", "", 1},
        {"api with an exponent", R"({"app":"pelorant","api":2e0})", "", 1},
        {"api negative", R"({"app":"pelorant","api":-1})", "", 1},
        {"api minus zero", R"({"app":"pelorant","api":-0})", "", 1},
        {"api as text", R"({"app":"pelorant","api":"2"})", "", 1},
        {"api null", R"({"app":"pelorant","api":null})", "", 1},
        {"api in an array", R"({"app":"pelorant","api":[2]})", "", 1},
        {"api the largest integer", R"({"app":"pelorant","api":18446744073709551615})", "", max},
        {"api past the largest integer", R"({"app":"pelorant","api":18446744073709551616})", "", 1},
        {"version a number", R"({"app":"pelorant","version":5})", "", 1},
        {"other members ignored", R"({"x":{"api":9,"version":"no"},"app":"pelorant","y":[1]})", "", 1},
        {"the last of repeated keys counts", R"({"api":7,"app":"pelorant","api":3})", "", 3},
        {"blanks around", " \t\r\n{\"app\":\"pelorant\"}\n\r\t ", "", 1},
        {"invalid bytes replaced", "{\"app\":\"pelorant\",\"version\":\"1\xff\"}", "1\xEF\xBF\xBD", 1},
        {"app in capitals", R"({"app":"Pelorant"})", std::nullopt},
        {"app missing", R"({"version":"1"})", std::nullopt},
        {"app not text", R"({"app":1})", std::nullopt},
        {"app repeated with another value last", R"({"app":"pelorant","app":"other"})", std::nullopt},
        {"app only inside a member", R"({"x":{"app":"pelorant"}})", std::nullopt},
        {"top-level array", R"([{"app":"pelorant"}])", std::nullopt},
        {"top-level text", R"("pelorant")", std::nullopt},
        {"trailing text", R"({"app":"pelorant"} x)", std::nullopt},
        {"two objects", R"({"app":"pelorant"}{"app":"pelorant"})", std::nullopt},
        {"a NUL byte after the object", std::string("{\"app\":\"pelorant\"}\0x", 20), std::nullopt},
        {"byte-order mark before", "\xEF\xBB\xBF{\"app\":\"pelorant\"}", std::nullopt},
        {"form feed is no JSON blank", "\f{\"app\":\"pelorant\"}", std::nullopt},
        {"empty body", "", std::nullopt},
        {"HTML page", "<html>moved</html>", std::nullopt},
        {"cut short", R"({"app":"pelorant")", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answer = pelorant::read_ping_answer(c.body);
        ASSERT_EQ(answer.has_value(), c.version.has_value()) << c.reason;
        // With no answer there is nothing left to compare.
        if (!answer) continue;
        EXPECT_EQ(answer->version, *c.version) << c.reason;
        EXPECT_EQ(answer->api, c.api) << c.reason;
    }
}

TEST(ReadPingAnswer, CopesWithDeeplyNestedMembers) {
    // A hundred thousand nested brackets test that deep nesting does not break the parser. Inside
    // a member it is skipped; as the whole body it is an array, not an object, so it gives no
    // answer.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(pelorant::read_ping_answer(R"({"app":"pelorant","x":)" + nested + "}"));
    EXPECT_FALSE(pelorant::read_ping_answer(nested));
}

TEST(MakeFoundServer, IsTooOldFromApiTwo) {
    // api 0 and api 1 are accepted; api 2 and above count as too old.
    EXPECT_FALSE(pelorant::make_found_server("http://a", PingAnswer{"1", 0}).too_old);
    EXPECT_FALSE(pelorant::make_found_server("http://a", PingAnswer{"1", 1}).too_old);
    const auto found = pelorant::make_found_server("http://10.0.0.5:8080", PingAnswer{"2.0", 2});
    EXPECT_TRUE(found.too_old);
    EXPECT_EQ(found.url, "http://10.0.0.5:8080");
    EXPECT_EQ(found.server_version, "2.0");
}

TEST(FoundServerJson, WritesTheThreeKeysInOrder) {
    const pelorant::FoundServer found{"http://a\"b", "1.0", true};
    EXPECT_EQ(shell::Reply::serialize(pelorant::found_server_json(found)),
              R"({"url":"http://a\"b","server_version":"1.0","too_old":true})");
}

// A ping server whose answer each test sets.
struct PingServer {
    loopback::Server server;
    int status = 200;
    std::string body = R"({"app":"pelorant","version":"3.1","api":1})";
    // The content type is not JSON, yet the answer is read, so the client does not check it.
    std::string content_type = "application/octet-stream";
    std::string encoding;
    std::chrono::milliseconds delay{0};

    PingServer() {
        server.get("*", [this](const loopback::Request&, loopback::Response& response) {
            // When pause reports false, the handler returns without filling the response.
            if (delay.count() > 0 && !server.pause(delay)) return;
            response.status = status;
            // A redirect carries a Location header, so a client that followed it would send a
            // second request. The one-request check below would catch that.
            if (status / 100 == 3) response.set_header("Location", "/elsewhere");
            if (!encoding.empty()) response.set_header("Content-Encoding", encoding);
            response.set_content(body, content_type);
        });
        server.start();
    }
    // Stopping in the destructor frees the port before the next case builds a new server.
    ~PingServer() { server.stop(); }
    std::string address() const { return server.address(); }
};

TEST(PingServer, SendsOneGetWithTheFourHeadersToThePingPath) {
    PingServer ping;
    // The ping path is added after the base's own path: "/aula" becomes "/aula/api/v1/ping".
    const auto answer = pelorant::ping_server(ping.address() + "/aula");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->version, "3.1");
    EXPECT_EQ(answer->api, 1u);

    const auto seen = ping.server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/aula/api/v1/ping");
    std::vector<std::string> names;
    for (const auto& [name, value] : seen[0].headers) names.push_back(name);
    // The request carries exactly these four header names and no others.
    EXPECT_EQ(names, (std::vector<std::string>{"Accept", "Accept-Encoding", "Host", "User-Agent"}));
    EXPECT_EQ(seen[0].headers.find("Accept")->second, "*/*");
    EXPECT_EQ(seen[0].headers.find("Accept-Encoding")->second, "gzip");
    EXPECT_EQ(seen[0].headers.find("Host")->second, "127.0.0.1:" + std::to_string(ping.server.port()));
}

TEST(PingServer, JudgesTheStatus) {
    struct Case {
        const char* reason;
        int status;
        std::string body;
        bool answers;
    };
    const Case cases[] = {
        {"404 with a good body", 404, R"({"app":"pelorant"})", false},
        {"500 with a good body", 500, R"({"app":"pelorant"})", false},
        {"302 with a good body is the answer itself", 302, R"({"app":"pelorant"})", true},
        {"302 with a page", 302, "<html>moved</html>", false},
        {"204 without a body", 204, "", false},
    };
    for (const auto& c : cases) {
        PingServer ping;
        ping.status = c.status;
        ping.body = c.body;
        EXPECT_EQ(pelorant::ping_server(ping.address()).has_value(), c.answers) << c.reason;
        // A redirect is never followed.
        EXPECT_EQ(ping.server.seen().size(), 1u) << c.reason;
    }
}

TEST(PingServer, DecodesGzipBeforeTheChecks) {
    PingServer ping;
    ping.body = loopback::gzip(R"({"app":"pelorant","version":"gz"})");
    for (const char* encoding : {"gzip", "x-gzip"}) {
        ping.encoding = encoding;
        const auto answer = pelorant::ping_server(ping.address());
        ASSERT_TRUE(answer) << encoding;
        EXPECT_EQ(answer->version, "gz");
    }
}

// The bytes in the zlib format, which is what HTTP names "deflate".
std::string zlib_compress(std::string_view bytes) {
    // compressBound is the largest output compress2 can need. size is then cut down to the bytes
    // actually written.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
        // On failure the body is empty, so the case expecting no answer still holds.
        return {};
    }
    out.resize(size);
    return out;
}

TEST(PingServer, DecodesOnlyGzipAndTakesAnyOtherEncodingAsTheRawBody) {
    const std::string json = R"({"app":"pelorant","version":"raw"})";
    struct Case {
        const char* encoding;
        std::string body;
        bool answers;
        const char* reason;
    } const cases[] = {
        {"GZip", loopback::gzip(json), true, "encoding names are case-insensitive"},
        {"deflate", zlib_compress(json), false, "deflate stays compressed: no JSON"},
        {"deflate", json, true, "a JSON body under another name is read as it came"},
        {"br", json, true, "an encoding the client does not decode"},
        {"gzip, gzip", loopback::gzip(loopback::gzip(json)), false, "gzip twice is not gzip"},
        {"gzip", json, false, "a body that is not gzip data"},
        {"gzip", loopback::gzip(json).substr(0, 20), false, "gzip data cut short"},
    };
    for (const auto& c : cases) {
        PingServer ping;
        ping.encoding = c.encoding;
        ping.body = c.body;
        EXPECT_EQ(pelorant::ping_server(ping.address()).has_value(), c.answers) << c.reason;
    }
}

// A valid ping object padded with spaces to the size given.
std::string padded_body(std::size_t size) {
    std::string body = R"({"app":"pelorant"})";
    body.resize(size, ' ');
    return body;
}

TEST(PingServer, ReadsABodyOfExactlyTenMebibytesAndNoMore) {
    PingServer ping;
    // max_ping_body is exactly ten mebibytes, 10 × 1024 × 1024 = 10,485,760 bytes, counting the
    // spaces.
    ping.body = padded_body(pelorant::max_ping_body);
    EXPECT_TRUE(pelorant::ping_server(ping.address()));
    ping.body = padded_body(pelorant::max_ping_body + 1);
    EXPECT_FALSE(pelorant::ping_server(ping.address()));

    // The limit counts the decoded bytes: this answer is small on the wire.
    ping.encoding = "gzip";
    // Spaces compress well, so this body is small on the wire even though it decodes to the full
    // limit.
    ping.body = loopback::gzip(padded_body(pelorant::max_ping_body));
    EXPECT_TRUE(pelorant::ping_server(ping.address()));
    ping.body = loopback::gzip(padded_body(pelorant::max_ping_body + 1));
    EXPECT_FALSE(pelorant::ping_server(ping.address()));
}

TEST(PingServer, GivesUpAboutThreeSecondsAfterTheStartWhenTheServerNeverAnswers) {
    loopback::SilentPort silent;
    const auto started = Clock::now();
    // The silent port accepts the connection but never answers, so only the client's own time
    // limit ends the wait.
    EXPECT_FALSE(pelorant::ping_server(silent.address()));
    const auto took = Clock::now() - started;
    // The bounds allow for slow scheduling around the three seconds.
    EXPECT_GE(took, 2500ms);
    EXPECT_LT(took, 6s);
}

TEST(PingServer, GivesNothingForAnAddressThatIsNoUrlOrRefuses) {
    loopback::RefusingPort refusing;
    EXPECT_FALSE(pelorant::ping_server(refusing.address()));
    // A base whose host is itself a URL, and a scheme with no host, both give no answer and throw
    // nothing.
    EXPECT_FALSE(pelorant::ping_server("http://HTTP://10.0.0.5"));
    EXPECT_FALSE(pelorant::ping_server("http://"));
}

TEST(ProbeCandidates, TheFirstAnsweringInListOrderWinsNotTheFastest) {
    PingServer slow;
    slow.delay = 2s;
    slow.body = R"({"app":"pelorant","version":"slow"})";
    PingServer fast;
    fast.delay = 100ms;
    fast.body = R"({"app":"pelorant","version":"fast","api":2})";

    const auto started = Clock::now();
    // slow is first in the list and answers at 2s; fast answers at 100ms. Waiting about two
    // seconds, and not much more, shows the result waited for the first candidate in the list.
    auto result = pelorant::probe_candidates({slow.address(), fast.address()});
    const auto took = Clock::now() - started;
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result.value());
    EXPECT_EQ(result.value()->url, slow.address());
    EXPECT_EQ(result.value()->server_version, "slow");
    EXPECT_FALSE(result.value()->too_old);
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 2900ms);
}

TEST(ProbeCandidates, ARefusingFirstCandidateLetsTheSecondWinAsSoonAsItAnswers) {
    loopback::RefusingPort refusing;
    PingServer second;
    second.body = R"({"app":"pelorant","api":2})";
    // A slow later candidate is not waited for once the second has won.
    PingServer third;
    third.delay = 2500ms;

    const auto started = Clock::now();
    // The refused connection fails at once, so the second answers straight away and wins. The
    // third's 2.5s delay would push the time over 1.5s if it were waited for.
    auto result = pelorant::probe_candidates({refusing.address(), second.address(), third.address()});
    const auto took = Clock::now() - started;
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result.value());
    EXPECT_EQ(result.value()->url, second.address());
    // api 2 marks the winner as too old, yet it still wins.
    EXPECT_TRUE(result.value()->too_old);
    EXPECT_LT(took, 1500ms);
}

TEST(ProbeCandidates, GivesNothingWhenNoCandidateAnswers) {
    loopback::RefusingPort refusing;
    PingServer not_found;
    not_found.status = 404;
    // The probe itself succeeds; the empty value means no candidate answered.
    auto result = pelorant::probe_candidates({refusing.address(), not_found.address(), "http://"});
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.value());
}

}  // namespace
