#pragma once

#include <string>
#include <string_view>

#include "lib/result.hpp"

// The URL Pattern standard's encoding callbacks: each canonicalises one fixed piece of a component the way the
// URL parser would, and fails where the URL parser would.
namespace lib::url_pattern {

lib::Result<std::string> canonicalize_protocol(std::string_view value);
lib::Result<std::string> canonicalize_username(std::string_view value);
lib::Result<std::string> canonicalize_password(std::string_view value);
// Hostnames are canonicalised as the host of a special URL (lower case, IDNA, IPv4 numbers).
lib::Result<std::string> canonicalize_hostname(std::string_view value);
lib::Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
lib::Result<std::string> canonicalize_port(std::string_view value);
// The pathname of a URL with a special scheme, and the opaque path of one without.
lib::Result<std::string> canonicalize_pathname(std::string_view value);
lib::Result<std::string> canonicalize_opaque_pathname(std::string_view value);
lib::Result<std::string> canonicalize_search(std::string_view value);
lib::Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace lib::url_pattern
