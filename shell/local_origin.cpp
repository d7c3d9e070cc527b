/*
 * Maps the shell's own custom-scheme origin onto the stored files. Page paths become full
 * addresses at that origin, and each request for it is answered with the stored file's bytes and a
 * content type chosen by extension. A request not for the local host, not starting with a slash,
 * or naming no stored file gets the same plain-text 404.
 */
#include "shell/local_origin.hpp"

#include <array>
#include <utility>

#include "lib/text/ascii_case.hpp"

namespace shell {

namespace {

LocalResponse not_found() { return {404, "Not Found", "text/plain; charset=utf-8", "Not Found"}; }

}  // namespace

std::string local_origin_address(const std::string& url) {
    // Anything with a scheme separator passes unchanged. Leading slashes are dropped, so
    // "/index.html" and "index.html" both give the same address under the local scheme and host.
    if (url.find("://") != std::string::npos || url.starts_with("about:") || url.starts_with("data:")) return url;
    std::string path = url;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return std::string(local_origin_scheme) + "://" + std::string(local_origin_host) + "/" + path;
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".webp", "image/webp"},
    }};
    // The last dot counts only after the last slash, so "dir.v2/readme" has no extension. Matching
    // ignores ASCII case, so ".PNG" gives image/png.
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    const std::string_view extension = path.substr(dot);
    for (const auto& [known, type] : types) {
        if (lib::text::equals_ignoring_ascii_case(extension, known)) return type;
    }
    return "application/octet-stream";
}

LocalResponse serve_local_origin(const StoredFiles& files, std::string_view host, std::string_view path) {
    if (host != local_origin_host) return not_found();
    if (path.empty() || path.front() != '/') return not_found();
    auto bytes = files.get(path);
    if (!bytes) return not_found();
    return {200, "OK", std::string(content_type_for(path)), std::move(*bytes)};
}

}  // namespace shell
