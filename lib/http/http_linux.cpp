#include <curl/curl.h>

#include <cstdio>
#include <memory>

#include "lib/http/http.hpp"
#include "lib/http/http_transfer.hpp"
#include "lib/os/shared_library.hpp"

namespace lib::http {
namespace {

using Clock = std::chrono::steady_clock;

// The functions of libcurl used here.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
};

// Writes the failure to standard error: every request fails alike afterwards, and a program whose requests
// count as unanswered would otherwise show no sign of why.
lib::Result<const Curl*> reported(lib::Result<const Curl*> opened) {
    if (!opened) std::fprintf(stderr, "the HTTP library could not start: %s\n", opened.error().c_str());
    return opened;
}

// libcurl is opened at its first use, not at every start: with its TLS, SSH and LDAP libraries it would add
// about a fifth to the loader's work before the window. The failure says why it cannot be opened or started.
// The initialisation runs once (curl_global_init is not safe to race with itself on every build of libcurl),
// and a caller that comes meanwhile waits for it.
const lib::Result<const Curl*>& curl_library() {
    static const lib::Result<const Curl*> api = reported([]() -> lib::Result<const Curl*> {
        auto library = lib::SharedLibrary::open("libcurl.so.4");
        if (!library) return lib::fail(std::move(library).error());
        static Curl curl;
        const bool bound = library->bind(curl.global_init, "curl_global_init") &&
                           library->bind(curl.easy_init, "curl_easy_init") &&
                           library->bind(curl.easy_setopt, "curl_easy_setopt") &&
                           library->bind(curl.easy_perform, "curl_easy_perform") &&
                           library->bind(curl.easy_getinfo, "curl_easy_getinfo") &&
                           library->bind(curl.easy_cleanup, "curl_easy_cleanup") &&
                           library->bind(curl.easy_strerror, "curl_easy_strerror") &&
                           library->bind(curl.slist_append, "curl_slist_append") &&
                           library->bind(curl.slist_free_all, "curl_slist_free_all") &&
                           library->bind(curl.version_info, "curl_version_info");
        if (!bound) return lib::fail(std::string("libcurl.so.4 lacks a function this program uses"));
        if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return lib::fail(std::string("curl_global_init failed"));
        return &curl;
    }());
    return api;
}

struct EasyDeleter {
    const Curl* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
    const Curl* curl;
    void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

// What the callbacks of one transfer share: the body and head, and the stall clock.
struct CurlTransfer {
    explicit CurlTransfer(const Request& request) : transfer(request), stall_timeout(request.stall_timeout) {}
    Transfer transfer;
    std::chrono::milliseconds stall_timeout;
    bool stalled = false;
    Clock::time_point last_progress = Clock::now();
    curl_off_t last_received = 0;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& curl = *static_cast<CurlTransfer*>(user);
    const std::size_t n = size * count;
    curl.last_progress = Clock::now();
    return curl.transfer.body(std::string_view(data, n)) ? n : 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t n = size * count;
    static_cast<CurlTransfer*>(user)->transfer.header_line(std::string_view(data, n));
    return n;
}

// Called often while data flows and about once a second while it does not; the stall clock is
// measured here because curl's own low-speed limit only counts whole seconds.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<CurlTransfer*>(user);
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

std::string bad_encoding_text(const Curl& api) { return api.easy_strerror(CURLE_BAD_CONTENT_ENCODING); }

Error classify(const Curl& api, CURLcode code, const CurlTransfer& transfer, const char* detail) {
    std::string message = api.easy_strerror(code);
    if (detail[0] != '\0') message += std::string(": ") + detail;
    if (auto stopped = transfer.transfer.stop_error(bad_encoding_text(api))) return std::move(*stopped);
    if (transfer.stalled) return stalled_error();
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

std::string default_user_agent(const Curl& api) {
    const auto* info = api.version_info(CURLVERSION_NOW);
    return std::string("libcurl/") + (info && info->version ? info->version : "");
}

}  // namespace

void open_library() { (void)curl_library(); }

Result<Response, Error> get(const Request& request) {
    const auto& library = curl_library();
    if (!library) {
        return lib::fail(make_error(Error::Kind::Other, "the HTTP library could not start: " + library.error()));
    }
    const Curl* api = *library;
    std::unique_ptr<CURL, EasyDeleter> handle(api->easy_init(), EasyDeleter{api});
    if (!handle) return lib::fail(make_error(Error::Kind::Other, "the HTTP library could not make a handle"));
    CURL* curl = handle.get();

    CurlTransfer transfer(request);
    char detail[CURL_ERROR_SIZE] = {};

    std::unique_ptr<curl_slist, ListDeleter> header_list(nullptr, ListDeleter{api});
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* grown = api->slist_append(header_list.get(), line.c_str());
        if (!grown) return lib::fail(make_error(Error::Kind::Other, "out of memory"));
        (void)header_list.release();
        header_list.reset(grown);
    }

    api->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    api->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    api->easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Worker threads must not get signals from the name resolver.
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Always direct: neither the system's proxy variables nor any proxy at all.
    api->easy_setopt(curl, CURLOPT_PROXY, "");
    api->easy_setopt(curl, CURLOPT_NOPROXY, "*");
    api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    if (request.follow_redirects) {
        api->easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, request.verify_certificate ? 1L : 0L);
    api->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, request.verify_host_name ? 2L : 0L);
    // curl would decode every encoding it knows; the body is decoded here instead (on_body).
    if (request.accept_gzip) api->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    api->easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (!has_header(request.headers, "User-Agent")) {
        api->easy_setopt(curl, CURLOPT_USERAGENT, default_user_agent(*api).c_str());
    }
    if (header_list) api->easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());

    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    api->easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    api->easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    api->easy_setopt(curl, CURLOPT_NOPROGRESS, request.stall_timeout.count() > 0 ? 0L : 1L);

    transfer.last_progress = Clock::now();
    const CURLcode code = api->easy_perform(curl);
    if (code != CURLE_OK) {
        Error error = classify(*api, code, transfer, detail);
        api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &error.status);
        return lib::fail(std::move(error));
    }
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return transfer.transfer.finish(status, bad_encoding_text(*api));
}

}  // namespace lib::http
