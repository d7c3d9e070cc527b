/*
 * Checks that lib::http::get goes straight to the server even when http_proxy, HTTP_PROXY and
 * ALL_PROXY all name a port that never answers. A proxied request would reach the 2-second timeout
 * instead of getting "direct".
 */
#include <gtest/gtest.h>

#include "lib/http/http.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;

TEST(HttpGet, IgnoresProxyVariables) {
    loopback::Server server;
    server.get("/x", [](const loopback::Request&, loopback::Response& response) {
        response.set_content("direct", "text/plain");
    });
    server.start();
    loopback::SilentPort proxy;
    const fake::ScopedEnv lower("http_proxy", proxy.address());
    const fake::ScopedEnv upper("HTTP_PROXY", proxy.address());
    const fake::ScopedEnv all("ALL_PROXY", proxy.address());
    lib::http::Request request;
    request.url = server.address() + "/x";
    request.timeout = 2s;
    auto response = lib::http::get(request);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->body, "direct");
}

}  // namespace
