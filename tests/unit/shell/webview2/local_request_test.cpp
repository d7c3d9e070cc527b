/*
 * Checks local_request, which splits a URI of the local scheme into its host and its
 * percent-decoded path, and refuses anything else. The accepted cases show that the query and
 * fragment are dropped, that a missing path reads as a slash, and that the scheme matches in any
 * case. The refused ones show another scheme, a missing authority, and escapes that would decode
 * to a separator, to NUL or to nothing valid.
 */
#include "shell/webview2/local_request.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LocalRequest, IsTheHostAndTheDecodedPath) {
    struct Case {
        const char* uri;
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"pelorant://pelorant.invalid/index.html", "pelorant.invalid", "/index.html"},
        {"pelorant://pelorant.invalid/index.html?cambiar=1#top", "pelorant.invalid", "/index.html"},
        {"pelorant://pelorant.invalid/fonts/a%20b.woff2", "pelorant.invalid", "/fonts/a b.woff2"},
        {"pelorant://pelorant.invalid/%C3%B1.css", "pelorant.invalid", "/\xC3\xB1.css"},
        {"pelorant://pelorant.invalid", "pelorant.invalid", "/"},
        {"pelorant://pelorant.invalid?x", "pelorant.invalid", "/"},
        {"PELORANT://other.host/x", "other.host", "/x"},
    };
    for (const auto& c : cases) {
        // The result converts to false when the URI is refused; otherwise host and path are read
        // through ->.
        const auto request = shell::webview2::local_request(c.uri);
        ASSERT_TRUE(request) << c.uri;
        EXPECT_EQ(request->host, c.host) << c.uri;
        EXPECT_EQ(request->path, c.path) << c.uri;
    }
}

TEST(LocalRequest, APathThatNamesNoFileOrAnotherSchemeIsNone) {
    const char* cases[] = {
        "https://pelorant.invalid/index.html", "pelorant:index.html",
        "pelorant://pelorant.invalid/a%2Fb",  // an encoded separator
        "pelorant://pelorant.invalid/a%2fb",
        "pelorant://pelorant.invalid/a%00b",  // an encoded NUL
        "pelorant://pelorant.invalid/a%4",    // broken escapes
        "pelorant://pelorant.invalid/a%",      "pelorant://pelorant.invalid/a%zz",
    };
    for (const char* uri : cases) EXPECT_FALSE(shell::webview2::local_request(uri)) << uri;
}

}  // namespace
