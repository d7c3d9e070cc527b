#include "lib/url_pattern/url_pattern_canonicalize.hpp"

#include <algorithm>

#include "lib/text/ascii_case.hpp"
#include "lib/url/url.hpp"

namespace lib::url_pattern {

namespace {

lib::Failure<std::string> invalid(const char* what, std::string_view value) {
    return lib::fail(std::string("invalid ") + what + " \"" + std::string(value) + "\"");
}

}  // namespace

lib::Result<std::string> canonicalize_protocol(std::string_view value) {
    if (value.empty()) return std::string();
    lib::Result<lib::url::Url> url = lib::url::parse(std::string(value) + "://dummy.invalid/");
    // The URL parser would also accept "a:b" as the scheme "a" with a path; such a text is no protocol.
    std::string expected = lib::text::to_ascii_lowercase(value);
    std::erase_if(expected, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    if (!url || url->scheme != expected) return invalid("protocol", value);
    return url->scheme;
}

lib::Result<std::string> canonicalize_username(std::string_view value) {
    lib::url::Url url;
    lib::url::set_username(url, value);
    return url.username;
}

lib::Result<std::string> canonicalize_password(std::string_view value) {
    lib::url::Url url;
    lib::url::set_password(url, value);
    return url.password;
}

// Hostnames are canonicalised as the host of a special URL (lower case, IDNA, IPv4 numbers), which is what
// the http and https URLs they are matched against get.
lib::Result<std::string> canonicalize_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    // The hostname state would end the host at these and drop the rest of the text without a failure.
    if (value.find_first_of("/?#\\") != std::string_view::npos) return invalid("hostname", value);
    lib::url::Url url;
    url.scheme = "https";
    url.host = "dummy.invalid";
    url.path = {""};
    if (!lib::url::basic_parse(value, url, lib::url::State::Hostname)) return invalid("hostname", value);
    return url.host.value_or(std::string());
}

lib::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    for (const char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
        result += lib::text::to_ascii_lower(c);
    }
    return result;
}

lib::Result<std::string> canonicalize_port(std::string_view value) {
    if (value.empty()) return std::string();
    // The port state stops at the first non-digit and keeps the number before it, so "80x" would quietly
    // stand for port 80; a pattern's port text must be digits only.
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return invalid("port", value);
    }
    lib::url::Url url;
    if (!lib::url::basic_parse(value, url, lib::url::State::Port)) return invalid("port", value);
    return url.port_text();
}

lib::Result<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    // A piece of a path may lack its leading "/": a made-up first segment keeps the URL parser from adding
    // one (or reading a leading "." as a dot segment) and is cut off again afterwards.
    const bool leading_slash = value.front() == '/';
    std::string modified = leading_slash ? "" : "/-";
    modified += value;
    lib::url::Url url;
    if (!lib::url::basic_parse(modified, url, lib::url::State::PathStart)) return invalid("pathname", value);
    std::string result = url.pathname();
    if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
    return result;
}

lib::Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    lib::url::Url url;
    url.has_opaque_path = true;
    url.path = {""};
    if (!lib::url::basic_parse(value, url, lib::url::State::OpaquePath)) return invalid("pathname", value);
    return url.pathname();
}

lib::Result<std::string> canonicalize_search(std::string_view value) {
    if (value.empty()) return std::string();
    lib::url::Url url;
    url.query = "";
    if (!lib::url::basic_parse(value, url, lib::url::State::Query)) return invalid("search", value);
    return url.query.value_or(std::string());
}

lib::Result<std::string> canonicalize_hash(std::string_view value) {
    if (value.empty()) return std::string();
    lib::url::Url url;
    url.fragment = "";
    if (!lib::url::basic_parse(value, url, lib::url::State::Fragment)) return invalid("hash", value);
    return url.fragment.value_or(std::string());
}

}  // namespace lib::url_pattern
