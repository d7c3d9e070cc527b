/*
 * Defines each Url member and parsing entry point with fixed or directly formatted results. href
 * and pathname are empty, origin is "null", and the three parse functions report failure. No
 * scheme is special or has a default port, and the user name and password setters leave the Url
 * unchanged.
 */
#include "lib/url.hpp"

namespace lib::url {

std::string Url::href() const { return {}; }
std::string Url::origin() const { return "null"; }
std::string Url::protocol() const { return scheme + ":"; }
std::string Url::hostname() const { return host.value_or(std::string()); }
std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }
std::string Url::pathname() const { return {}; }
// A present but empty query still yields "?", and hash likewise yields "#" for an empty fragment.
std::string Url::search() const { return query ? "?" + *query : std::string(); }
std::string Url::hash() const { return fragment ? "#" + *fragment : std::string(); }
bool Url::is_special() const { return is_special_scheme(scheme); }

lib::Result<Url> parse(std::string_view, const Url*) { return lib::fail("not implemented"); }
lib::Result<Url> parse(std::string_view, std::string_view) { return lib::fail("not implemented"); }
lib::Status basic_parse(std::string_view, Url&, State) { return lib::fail("not implemented"); }
std::optional<std::uint16_t> default_port(std::string_view) { return std::nullopt; }
bool is_special_scheme(std::string_view) { return false; }
void set_username(Url&, std::string_view) {}
void set_password(Url&, std::string_view) {}

}  // namespace lib::url
