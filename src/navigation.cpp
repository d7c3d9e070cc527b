#include "src/navigation.hpp"

#include <array>

#include "lib/url/url.hpp"
#include "shell/local_origin.hpp"
#include "src/net.hpp"

namespace pelorant {

namespace {

// Pages the web view makes itself. Whatever they show, the client's own keys and password prompt work above them.
constexpr std::array<std::string_view, 4> always_allowed_schemes = {"data", "blob", "about", "chrome-error"};

bool is_always_allowed_scheme(std::string_view scheme) {
    for (auto allowed : always_allowed_schemes) {
        if (scheme == allowed) return true;
    }
    return false;
}

// Opaque origins are serialised as "null" and equal nothing, themselves included.
bool same_origin(const lib::url::Url& a, const lib::url::Url& b) {
    const std::string origin = a.origin();
    return origin != "null" && origin == b.origin();
}

}  // namespace

bool navigation_allowed(std::string_view url, bool by_client, const std::optional<std::string>& server) {
    auto target = lib::url::parse(url);
    if (!target) return false;
    // The local screen comes only under its own scheme (the local host under http or https is a network page),
    // and only when the client loads it: a page that sent the window there would reach the change of server, or
    // a copy of the local screen in a frame of its own, without the password.
    if (target->scheme == shell::local_origin_scheme) return by_client;
    if (is_always_allowed_scheme(target->scheme)) return true;
    if (!server) return false;
    auto server_url = lib::url::parse(*server);
    if (!server_url) return false;
    return same_origin(*server_url, *target);
}

bool on_navigation(shell::App& app, const shell::Navigation& navigation) {
    // The local screen is the window's page, never a frame's: framed, a page could lay its own over it.
    if (navigation.in_frame && is_local_origin(navigation.url)) return false;
    auto net = app.state<Net>();
    return navigation_allowed(navigation.url, navigation.by_app, net ? net->chosen_server() : std::nullopt);
}

}  // namespace pelorant
