#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::webview2 {

// The host and the percent-decoded path of a request for the local origin ("pelorant://host/path?query").
struct LocalRequest {
    std::string host;
    std::string path;
};

// Nothing for an address of another scheme, or whose path cannot be decoded into a file path (a broken
// escape, an encoded "/" or NUL): such a request gets 404.
std::optional<LocalRequest> local_request(std::string_view uri);

}  // namespace shell::webview2
