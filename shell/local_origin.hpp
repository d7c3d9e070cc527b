#pragma once

#include <string>
#include <string_view>

#include "shell/stored_files.hpp"

namespace shell {

// The shell's own origin for the stored files.
inline constexpr std::string_view local_origin_scheme = "pelorant";
inline constexpr std::string_view local_origin_host = "pelorant.invalid";

struct LocalResponse {
    int status = 404;
    std::string reason;
    std::string content_type;
    std::string body;
};

// A path of the local screen ("index.html?x=1") as its full address at the local origin; a full address (or an
// "about:" or "data:" one) as it is.
std::string local_origin_address(const std::string& url);

// The content type for a stored file, by its extension.
std::string_view content_type_for(std::string_view path);

// Answers one request for the local origin: the stored file at the (already percent-decoded) path for the
// local host, else 404. No Content-Security-Policy is sent: the client configures none.
LocalResponse serve_local_origin(const StoredFiles& files, std::string_view host, std::string_view path);

}  // namespace shell
