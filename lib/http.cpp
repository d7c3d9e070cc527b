#include "lib/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "lib/ascii_case.hpp"

namespace lib::http {
namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init is not safe to race with itself on every build of libcurl, so it runs once.
bool global_init() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks of one transfer share.
struct Transfer {
    std::size_t max_body = 0;
    std::chrono::milliseconds stall_timeout{0};
    Response response;
    bool too_large = false;
    bool stalled = false;
    Clock::time_point last_progress = Clock::now();
    curl_off_t last_received = 0;
};

// The body arrives here already decoded, so the cap counts decoded bytes and stops an endless or
// oversized body as soon as it crosses the line.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (n > transfer.max_body - transfer.response.body.size()) {
        transfer.too_large = true;
        return 0;
    }
    transfer.response.body.append(data, n);
    transfer.last_progress = Clock::now();
    return n;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    // A status line starts a new response (an interim 1xx, or the next hop of a redirect).
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear();
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    transfer.response.headers.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                                           std::string(trim_blanks(line.substr(colon + 1))));
    return n;
}

// Called often while data flows and about once a second while it does not; the stall clock is
// measured here because curl's own low-speed limit only counts whole seconds.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    const auto now = Clock::now();
    if (received != transfer.last_received) {
        transfer.last_received = received;
        transfer.last_progress = now;
        return 0;
    }
    if (transfer.stall_timeout.count() > 0 && now - transfer.last_progress >= transfer.stall_timeout) {
        transfer.stalled = true;
        return 1;
    }
    return 0;
}

Error make_error(Error::Kind kind, std::string message) { return Error{kind, std::move(message)}; }

Error classify(CURLcode code, const Transfer& transfer, const char* detail) {
    std::string message = curl_easy_strerror(code);
    if (detail[0] != '\0') message += std::string(": ") + detail;
    if (transfer.too_large) return make_error(Error::Kind::TooLarge, "response body too large");
    if (transfer.stalled) return make_error(Error::Kind::Stalled, "no data received for too long");
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return make_error(Error::Kind::Timeout, std::move(message));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return make_error(Error::Kind::Connect, std::move(message));
        default:
            return make_error(Error::Kind::Other, std::move(message));
    }
}

std::string default_user_agent() {
    const auto* info = curl_version_info(CURLVERSION_NOW);
    return std::string("libcurl/") + (info && info->version ? info->version : "");
}

constexpr std::pair<long, std::string_view> reason_phrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {511, "Network Authentication Required"},
};

}  // namespace

Result<Response, Error> get(const Request& request) {
    if (!global_init()) return lib::fail(make_error(Error::Kind::Other, "the HTTP library could not start"));
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) return lib::fail(make_error(Error::Kind::Other, "the HTTP library could not make a handle"));
    CURL* curl = handle.get();

    Transfer transfer;
    transfer.max_body = request.max_body;
    transfer.stall_timeout = request.stall_timeout;
    char detail[CURL_ERROR_SIZE] = {};

    std::unique_ptr<curl_slist, ListDeleter> header_list;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
        if (!grown) return lib::fail(make_error(Error::Kind::Other, "out of memory"));
        (void)header_list.release();
        header_list.reset(grown);
    }

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Worker threads must not get signals from the name resolver.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Always direct: neither the system's proxy variables nor any proxy at all.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    if (request.follow_redirects) {
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, request.verify_certificate ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, request.verify_host_name ? 2L : 0L);
    if (request.accept_gzip) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (!has_header(request.headers, "User-Agent")) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, default_user_agent().c_str());
    }
    if (header_list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());

    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, request.stall_timeout.count() > 0 ? 0L : 1L);

    transfer.last_progress = Clock::now();
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) return lib::fail(classify(code, transfer, detail));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

bool has_header(const Headers& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return lib::text::equals_ignoring_ascii_case(header.first, name); });
}

std::string_view reason_phrase(long status) {
    for (const auto& [code, text] : reason_phrases) {
        if (code == status) return text;
    }
    return "";
}

}  // namespace lib::http
