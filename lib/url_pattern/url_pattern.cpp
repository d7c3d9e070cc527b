/*
 * Turns either a constructor string or separate component texts into eight compiled components,
 * then tests URLs against them. parse splits the string with parse_constructor_string and hands
 * the result to compile. compile fills in missing components, strips separators, drops a literal
 * default port, then compiles each component with its own canonicaliser and options. Components
 * sit in the fixed order protocol, username, password, hostname, port, pathname, search, hash, and
 * both the accessors and test rely on that index order.
 */
#include "lib/url_pattern/url_pattern.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/url_pattern/url_pattern_canonicalize.hpp"

namespace lib::url_pattern {

namespace {

// Detects an IPv6 literal, bare or opened by a group or an escape: "[::1]", "{[" and "\[" give
// true, while "x[" gives false. Texts shorter than two characters, a lone "[" included, give
// false.
bool hostname_pattern_is_ipv6(std::string_view input) {
    if (input.size() < 2) return false;
    return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

}  // namespace

lib::Result<UrlPattern> UrlPattern::parse(std::string_view constructor_string) {
    lib::Result<UrlPatternInit> init = parse_constructor_string(constructor_string);
    // The error from parse_constructor_string already quotes the input, so it is passed on
    // unchanged; compile's error does not, so it is wrapped below.
    if (!init) return lib::fail(std::move(init).error());
    lib::Result<UrlPattern> pattern = compile(init.value());
    if (!pattern) {
        return lib::fail("invalid URL pattern \"" + std::string(constructor_string) + "\": " + pattern.error());
    }
    return pattern;
}

lib::Result<UrlPattern> UrlPattern::compile(const UrlPatternInit& init) {
    // As the standard processes a pattern's init: separators are dropped, missing components become "*".
    std::string protocol = init.protocol.value_or("*");
    // Only a given protocol is trimmed, so "https:" becomes "https".
    if (init.protocol && protocol.ends_with(':')) protocol.pop_back();
    std::string port = init.port.value_or("*");
    std::string search = init.search.value_or("*");
    if (init.search && search.starts_with('?')) search.erase(0, 1);
    std::string hash = init.hash.value_or("*");
    if (init.hash && hash.starts_with('#')) hash.erase(0, 1);
    const std::string hostname = init.hostname.value_or("*");
    // A literal default port of a special scheme, such as "https" with "443", becomes the empty
    // port. A protocol pattern like "http{s}?" is not a special scheme name, so its port is kept
    // as given.
    if (lib::url::is_special_scheme(protocol)) {
        const std::optional<std::uint16_t> default_port = lib::url::default_port(protocol);
        if (default_port && port == std::to_string(*default_port)) port.clear();
    }

    std::array<Component, 8> components;
    std::string error;
    // Stores each success at its index but keeps only the first failure, so the reported error
    // belongs to the earliest failing component in this order.
    const auto keep = [&](std::size_t index, lib::Result<Component> result) {
        if (result) {
            components[index] = std::move(result).value();
        } else if (error.empty()) {
            error = std::move(result).error();
        }
    };
    keep(0, compile_component("protocol", protocol, canonicalize_protocol, default_options));
    // Stops before anything reads components[0], because the pathname choice below tests the
    // protocol's matcher.
    if (!error.empty()) return lib::fail(std::move(error));
    keep(1, compile_component("username", init.username.value_or("*"), canonicalize_username, default_options));
    keep(2, compile_component("password", init.password.value_or("*"), canonicalize_password, default_options));
    keep(3, hostname_pattern_is_ipv6(hostname)
                ? compile_component("hostname", hostname, canonicalize_ipv6_hostname, hostname_options)
                : compile_component("hostname", hostname, canonicalize_hostname, hostname_options));
    keep(4, compile_component("port", port, canonicalize_port, default_options));
    const std::string pathname = init.pathname.value_or("*");
    // If the protocol pattern can match any special scheme, the pathname is split into "/"
    // segments; otherwise it is compiled as an opaque path with the default options.
    keep(5, matches_special_scheme(components[0])
                ? compile_component("pathname", pathname, canonicalize_pathname, pathname_options)
                : compile_component("pathname", pathname, canonicalize_opaque_pathname, default_options));
    keep(6, compile_component("search", search, canonicalize_search, default_options));
    keep(7, compile_component("hash", hash, canonicalize_hash, default_options));
    if (!error.empty()) return lib::fail(std::move(error));
    return UrlPattern(std::move(components));
}

bool UrlPattern::test(std::string_view url) const {
    const lib::Result<lib::url::Url> parsed = lib::url::parse(url);
    return parsed && test(parsed.value());
}

bool UrlPattern::test(const lib::url::Url& url) const {
    // Listed in the same order as components_. A missing query or fragment is tested as "", the
    // same as an empty one.
    const std::string values[] = {url.scheme,      url.username,   url.password,           url.hostname(),
                                  url.port_text(), url.pathname(), url.query.value_or(""), url.fragment.value_or("")};
    // Stops at the first component whose matcher rejects its value.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (!components_[i].matcher.test(values[i])) return false;
    }
    return true;
}

bool UrlPattern::has_regexp_groups() const {
    return std::any_of(components_.begin(), components_.end(),
                       [](const Component& component) { return component.has_regexp_groups; });
}

}  // namespace lib::url_pattern
