/*
 * Tests lib::http::get against a loopback server that records each request it receives. The tests
 * check what get returns for error answers, redirects, gzip and body caps, and which headers and
 * target it sends. They also cover overall and stall timeouts, refused connections and a file URL.
 * Timing checks use steady_clock, with a lower bound near the configured limit and a generous
 * upper bound.
 */
#include "lib/http/http.hpp"

#include <gtest/gtest.h>

#include "tests/support/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every request gets a 10-second timeout so a hung test ends; the tests that measure timeouts
// override it.
lib::http::Request request_for(const std::string& url) {
    lib::http::Request request;
    request.url = url;
    request.timeout = 10s;
    return request;
}

// Returns the value of the first header whose name matches exactly, case included, or "<missing>"
// so that an absent header shows in the failure text.
std::string header(const lib::http::Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return "<missing>";
}

TEST(HttpGet, GivesStatusHeadersAndBodyOfAnErrorAnswer) {
    loopback::Server server;
    server.get("/x", [](const loopback::Request&, loopback::Response& response) {
        response.status = 404;
        response.set_header("X-Answer", "forty two");
        response.set_content("nope", "text/plain");
    });
    server.start();

    auto response = lib::http::get(request_for(server.address() + "/x"));
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->body, "nope");
    EXPECT_EQ(header(response->headers, "X-Answer"), "forty two");
    // reason_phrase gives the standard text for a named code and an empty string for a code
    // without one, such as 299.
    EXPECT_EQ(lib::http::reason_phrase(404), "Not Found");
    EXPECT_EQ(lib::http::reason_phrase(299), "");
}

TEST(HttpGet, SendsTheGivenHeadersAndAUserAgentAndNoEncodingUnlessAsked) {
    loopback::Server server;
    server.get(
        "/x", [](const loopback::Request&, loopback::Response& response) { response.set_content("ok", "text/plain"); });
    server.start();

    auto request = request_for(server.address() + "/x");
    request.headers = {{"X-One", "1"}};
    // The first request adds one custom header; the second replaces the headers with its own
    // User-Agent and asks for gzip.
    ASSERT_TRUE(lib::http::get(request).ok());
    request.headers = {{"User-Agent", "mine"}};
    request.accept_gzip = true;
    ASSERT_TRUE(lib::http::get(request).ok());

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    // Nothing beyond what was asked for and what HTTP needs: no connection, cookie or encoding headers.
    std::vector<std::string> names;
    for (const auto& [name, value] : seen[0].headers) names.push_back(name);
    // Exactly four names are expected, so any extra header, such as Accept-Encoding on the first
    // request, makes the comparison fail.
    EXPECT_EQ(names, (std::vector<std::string>{"Accept", "Host", "User-Agent", "X-One"}));
    EXPECT_EQ(seen[0].headers.find("Accept")->second, "*/*");
    EXPECT_FALSE(seen[0].headers.find("User-Agent")->second.empty()) << "names the HTTP client";
    EXPECT_EQ(seen[1].headers.find("User-Agent")->second, "mine");
    EXPECT_EQ(seen[1].headers.find("Accept-Encoding")->second, "gzip");
}

TEST(HttpGet, SendsTheTargetWithoutItsFragment) {
    loopback::Server server;
    server.get(
        "*", [](const loopback::Request&, loopback::Response& response) { response.set_content("ok", "text/plain"); });
    server.start();

    const struct {
        const char* sent;
        const char* target;
    } cases[] = {
        {"/p#f", "/p"}, {"/p?q=1#f", "/p?q=1"}, {"/p?q=1#f?g=2", "/p?q=1"}, {"/p", "/p"}, {"#f", "/"},
    };
    // Everything from the first # on is dropped, including a later ?, and a URL with only a
    // fragment sends the root target "/".
    for (const auto& c : cases) {
        ASSERT_TRUE(lib::http::get(request_for(server.address() + c.sent)).ok()) << c.sent;
        const auto seen = server.seen();
        ASSERT_FALSE(seen.empty()) << c.sent;
        EXPECT_EQ(seen.back().target, c.target) << c.sent;
    }
}

TEST(HttpGet, TakesARedirectAsTheAnswerUnlessToldToFollow) {
    loopback::Server server;
    server.get("/from", [](const loopback::Request&, loopback::Response& response) {
        response.set_redirect("/to");
        response.set_content("moved", "text/plain");
    });
    server.get("/to", [](const loopback::Request&, loopback::Response& response) {
        response.set_content("arrived", "text/plain");
    });
    server.start();

    auto request = request_for(server.address() + "/from");
    // Without follow_redirects the 302 itself is the result, with its own body, and the server
    // sees only one request.
    auto stayed = lib::http::get(request);
    ASSERT_TRUE(stayed.ok());
    EXPECT_EQ(stayed->status, 302);
    EXPECT_EQ(stayed->body, "moved");
    EXPECT_EQ(server.seen().size(), 1u);

    // With follow_redirects set, the /to target is fetched and its 200 answer replaces the
    // redirect.
    request.follow_redirects = true;
    auto followed = lib::http::get(request);
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->body, "arrived");
}

TEST(HttpGet, DecodesGzipOnlyWhenAskedAndCapsTheDecodedBody) {
    const std::string plain(100'000, 'a');
    loopback::Server server;
    server.get("/gz", [&](const loopback::Request&, loopback::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(loopback::gzip(plain), "application/octet-stream");
    });
    server.start();

    auto request = request_for(server.address() + "/gz");
    // Without accept_gzip the body comes back still compressed, exactly as sent.
    auto raw = lib::http::get(request);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw->body, loopback::gzip(plain));

    request.accept_gzip = true;
    // A max_body equal to the decoded length passes, which shows the cap is inclusive and applies
    // to the decoded body.
    request.max_body = plain.size();
    auto decoded = lib::http::get(request);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded->body, plain);

    // The compressed answer is far below the cap; the decoded one is one byte over it.
    request.max_body = plain.size() - 1;
    auto capped = lib::http::get(request);
    ASSERT_FALSE(capped.ok());
    EXPECT_EQ(capped.error().kind, lib::http::Error::Kind::TooLarge);
}

TEST(HttpGet, CutsAnEndlessBodyOffAtTheCap) {
    loopback::Server server;
    server.get("/endless", [&](const loopback::Request&, loopback::Response& response) {
        // Each call of the provider sends another 64 KiB block, so the 1 MiB cap is passed after
        // 16 blocks and get must stop reading instead of waiting for the end.
        response.set_chunked_content_provider("text/plain", [&](std::size_t offset, loopback::DataSink& sink) {
            const std::string block(64 * 1024, 'x');
            // Bounded all the same: 4 GiB is far past any cap in this test.
            return offset < (std::size_t{4} << 30) && server.pause(0ms) && sink.write(block.data(), block.size());
        });
    });
    server.start();

    auto request = request_for(server.address() + "/endless");
    request.max_body = 1 << 20;
    const auto started = Clock::now();
    auto response = lib::http::get(request);
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().kind, lib::http::Error::Kind::TooLarge);
    // Finishing within 5 seconds shows the client stopped at the cap rather than draining the
    // stream.
    EXPECT_LT(Clock::now() - started, 5s);
}

TEST(HttpGet, AcceptsABodyOfExactlyTheCap) {
    loopback::Server server;
    server.get("/x", [](const loopback::Request&, loopback::Response& response) {
        response.set_content(std::string(1000, 'b'), "text/plain");
    });
    server.start();
    auto request = request_for(server.address() + "/x");
    request.max_body = 1000;
    EXPECT_TRUE(lib::http::get(request).ok());
    request.max_body = 999;
    EXPECT_FALSE(lib::http::get(request).ok());
}

TEST(HttpGet, EndsAtTheTimeoutWhenTheServerNeverAnswers) {
    loopback::SilentPort silent;
    auto request = request_for(silent.address() + "/x");
    // The silent port never answers, so only the 500 ms overall timeout can end the request; the
    // bounds of 400 ms to 4 s allow for scheduling.
    request.timeout = 500ms;
    const auto started = Clock::now();
    auto response = lib::http::get(request);
    const auto took = Clock::now() - started;
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().kind, lib::http::Error::Kind::Timeout) << response.error().message;
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 4s);
}

TEST(HttpGet, EndsAtTheTimeoutWhileTheBodyStillTrickles) {
    loopback::Server server;
    server.get("/drip", [&](const loopback::Request&, loopback::Response& response) {
        response.set_chunked_content_provider("text/plain", [&](std::size_t, loopback::DataSink& sink) {
            return server.pause(200ms) && sink.write(" ", 1);
        });
    });
    server.start();

    auto request = request_for(server.address() + "/drip");
    // A byte every 200 ms keeps the 30 s stall timeout from firing, so the 1 s overall timeout
    // must end the request while data still arrives.
    request.timeout = 1s;
    request.stall_timeout = 30s;
    const auto started = Clock::now();
    auto response = lib::http::get(request);
    const auto took = Clock::now() - started;
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().kind, lib::http::Error::Kind::Timeout) << response.error().message;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 5s);
}

TEST(HttpGet, FailsWhenTheBodyStallsAlthoughTheOverallLimitIsFar) {
    loopback::Server server;
    server.get("/stall", [&](const loopback::Request&, loopback::Response& response) {
        response.set_chunked_content_provider("text/plain", [&](std::size_t offset, loopback::DataSink& sink) {
            // After the first five bytes the provider waits 30 seconds and then returns false, so
            // nothing follows "start".
            if (offset > 0) return server.pause(30s) && false;
            return sink.write("start", 5);
        });
    });
    server.start();

    auto request = request_for(server.address() + "/stall");
    request.timeout = 60s;
    // The 1 s stall timeout must fire long before the 60 s overall limit, and the error kind must
    // be Stalled, not Timeout.
    request.stall_timeout = 1s;
    const auto started = Clock::now();
    auto response = lib::http::get(request);
    const auto took = Clock::now() - started;
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().kind, lib::http::Error::Kind::Stalled) << response.error().message;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 8s);
}

TEST(HttpGet, ReportsARefusedConnection) {
    loopback::RefusingPort refusing;
    auto response = lib::http::get(request_for(refusing.address() + "/x"));
    ASSERT_FALSE(response.ok());
    // A refused connection has its own error kind, and its message must not be empty.
    EXPECT_EQ(response.error().kind, lib::http::Error::Kind::Connect);
    EXPECT_FALSE(response.error().message.empty());
}

TEST(HttpGet, RefusesSchemesOtherThanHttp) {
    // A file URL must give an error rather than a response.
    auto response = lib::http::get(request_for("file:///etc/hostname"));
    EXPECT_FALSE(response.ok());
}

TEST(HasHeader, FindsANameInAnyLetterCase) {
    // Matching ignores letter case but needs the whole name, and an empty header list matches
    // nothing.
    const lib::http::Headers headers = {{"accept", "text/plain"}, {"X-Token", "1"}};
    EXPECT_TRUE(lib::http::has_header(headers, "Accept"));
    EXPECT_TRUE(lib::http::has_header(headers, "x-token"));
    EXPECT_FALSE(lib::http::has_header(headers, "Accept-Encoding")) << "a longer name is another header";
    EXPECT_FALSE(lib::http::has_header({}, "Accept"));
}

}  // namespace
