#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

// The WHATWG URL Standard's URL records, basic URL parser and serialisers.
namespace lib::url {

// A URL record of the WHATWG URL Standard.
struct Url {
    std::string scheme;  // without the ":"
    std::string username;
    std::string password;
    std::optional<std::string> host;    // serialised host: domain, dotted IPv4, "[...]" IPv6, or "" (empty host)
    std::optional<std::uint16_t> port;  // absent when it is the scheme's default port
    bool has_opaque_path = false;
    std::vector<std::string> path;        // path segments; with an opaque path, exactly one entry holding it
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    std::string href() const;       // URL serialiser
    std::string origin() const;     // serialised origin: "scheme://host[:port]" for http(s)/ws(s)/ftp, "null"
                                    // otherwise (blob: origin of its inner URL, as the standard says)
    std::string protocol() const;   // scheme + ":"
    std::string hostname() const;   // host or ""
    std::string port_text() const;  // port in decimal or ""
    std::string pathname() const;   // path serialiser
    std::string search() const;     // "" or "?" + query
    std::string hash() const;       // "" or "#" + fragment
    bool is_special() const;
};

// The states of the basic URL parser, for state overrides.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Hostname,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment
};

// The API URL parser: an absolute URL, or a relative one against `base`. Failure text is a short reason.
lib::Result<Url> parse(std::string_view input, const Url* base = nullptr);
lib::Result<Url> parse(std::string_view input, std::string_view base);

// The basic URL parser with a URL and a state override (the setters and URL Pattern canonicalisation use it).
// Returns failure where the standard returns failure; success otherwise (also for the standard's early
// "return" without failure). `url` is changed in place.
lib::Status basic_parse(std::string_view input, Url& url, State state_override);

// Helpers that URL Pattern canonicalisation needs.
std::optional<std::uint16_t> default_port(std::string_view scheme);  // 80, 443, 21, ... or nothing
inline constexpr std::string_view special_schemes[] = {"ftp", "file", "http", "https", "ws", "wss"};
bool is_special_scheme(std::string_view scheme);
void set_username(Url& url, std::string_view value);  // the standard's "set the username"
void set_password(Url& url, std::string_view value);  // the standard's "set the password"

}  // namespace lib::url
