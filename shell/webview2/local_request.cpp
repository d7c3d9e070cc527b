/*
 * Turns a local-origin address into its host and decoded path. The scheme prefix is matched
 * ignoring ASCII case, the query and fragment are dropped, and the rest is split at its first
 * slash. The path is then percent-decoded, and a broken escape, an encoded "/" or an encoded NUL
 * rejects the request.
 */
#include "shell/webview2/local_request.hpp"

#include "lib/text/ascii_case.hpp"
#include "shell/local_origin.hpp"

namespace shell::webview2 {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // A "%" needs two characters after it; "%4" at the end fails.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char c = static_cast<char>(high * 16 + low);
        // An encoded separator would name another file than the path shows.
        if (c == '/' || c == '\0') return std::nullopt;
        decoded += c;
        i += 2;
    }
    return decoded;
}

}  // namespace

std::optional<LocalRequest> local_request(std::string_view uri) {
    const std::string prefix = std::string(local_origin_scheme) + "://";
    if (uri.size() < prefix.size() || !lib::text::equals_ignoring_ascii_case(uri.substr(0, prefix.size()), prefix)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(prefix.size());
    // find_first_of yields npos when there is no query or fragment, and substr then keeps the
    // whole rest.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const auto slash = rest.find('/');
    LocalRequest request;
    // The host is kept as written, neither decoded nor lowercased.
    request.host = std::string(rest.substr(0, slash));
    // With no slash after the host the path is "/"; "app/a%20b.html?v=1" gives host "app" and path
    // "/a b.html".
    auto path = percent_decoded(slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash));
    if (!path) return std::nullopt;
    request.path = std::move(*path);
    return request;
}

}  // namespace shell::webview2
