#include "lib/http.hpp"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "lib/ascii_case.hpp"
#include "lib/shared_library.hpp"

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

// Header names and content codings are compared without regard to letter case.
bool same_name(std::string_view a, std::string_view b) { return lib::text::equals_ignoring_ascii_case(a, b); }

// A gzip body decoded as it arrives. zlib's stream keeps a pointer to itself, so the decoder stays put.
class GzipDecoder {
public:
    GzipDecoder() { ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK; }
    ~GzipDecoder() {
        if (ready_) inflateEnd(&stream_);
    }
    GzipDecoder(const GzipDecoder&) = delete;
    GzipDecoder& operator=(const GzipDecoder&) = delete;

    // Hands each decoded piece to `take`, which may refuse it; false when the data is no gzip or a piece
    // was refused. Bytes after the end of the gzip data are ignored.
    template <class Take>
    bool feed(std::string_view input, Take&& take) {
        if (!ready_) return false;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        while (!finished_) {
            char out[16384];
            stream_.next_out = reinterpret_cast<Bytef*>(out);
            stream_.avail_out = sizeof out;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            // Nothing to do until more input comes.
            if (status == Z_BUF_ERROR) return true;
            if (status != Z_OK && status != Z_STREAM_END) return false;
            finished_ = status == Z_STREAM_END;
            const std::size_t produced = sizeof out - stream_.avail_out;
            if (produced > 0 && !take(std::string_view(out, produced))) return false;
            // A full output buffer may leave more output pending even when all input is taken.
            if (stream_.avail_in == 0 && stream_.avail_out > 0) return true;
        }
        return true;
    }
    bool finished() const { return finished_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool finished_ = false;
};

// What the callbacks of one transfer share.
struct Transfer {
    std::size_t max_body = 0;
    std::chrono::milliseconds stall_timeout{0};
    bool decode_gzip = false;
    Response response;
    std::string content_encoding;
    std::unique_ptr<GzipDecoder> gzip;
    bool body_started = false;
    bool too_large = false;
    bool bad_encoding = false;
    bool stalled = false;
    Clock::time_point last_progress = Clock::now();
    curl_off_t last_received = 0;

    // Appends decoded bytes; the cap counts them, so an endless or oversized body stops as soon as it
    // crosses the line.
    bool take(std::string_view bytes) {
        if (bytes.size() > max_body - response.body.size()) {
            too_large = true;
            return false;
        }
        response.body.append(bytes);
        return true;
    }
};

// Only gzip is decoded (also under its old name x-gzip); a body in any other encoding stays as it was sent.
bool is_gzip(std::string_view encoding) { return same_name(encoding, "gzip") || same_name(encoding, "x-gzip"); }

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!transfer.body_started) {
        transfer.body_started = true;
        if (transfer.decode_gzip && is_gzip(transfer.content_encoding)) {
            transfer.gzip = std::make_unique<GzipDecoder>();
        }
    }
    transfer.last_progress = Clock::now();
    const std::string_view bytes(data, n);
    if (!transfer.gzip) return transfer.take(bytes) ? n : 0;
    const bool fed = transfer.gzip->feed(bytes, [&](std::string_view piece) { return transfer.take(piece); });
    if (!fed && !transfer.too_large) transfer.bad_encoding = true;
    return fed ? n : 0;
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
        transfer.content_encoding.clear();
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    const auto name = trim_blanks(line.substr(0, colon));
    const auto value = trim_blanks(line.substr(colon + 1));
    // Repeated, the header lists the encodings in the order they were applied.
    if (same_name(name, "Content-Encoding")) {
        if (!transfer.content_encoding.empty()) transfer.content_encoding += ", ";
        transfer.content_encoding += value;
    }
    transfer.response.headers.emplace_back(std::string(name), std::string(value));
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

Error classify(const Curl& api, CURLcode code, const Transfer& transfer, const char* detail) {
    std::string message = api.easy_strerror(code);
    if (detail[0] != '\0') message += std::string(": ") + detail;
    if (transfer.too_large) return make_error(Error::Kind::TooLarge, "response body too large");
    if (transfer.bad_encoding) return make_error(Error::Kind::Other, api.easy_strerror(CURLE_BAD_CONTENT_ENCODING));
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

std::string default_user_agent(const Curl& api) {
    const auto* info = api.version_info(CURLVERSION_NOW);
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

    Transfer transfer;
    transfer.max_body = request.max_body;
    transfer.stall_timeout = request.stall_timeout;
    transfer.decode_gzip = request.accept_gzip;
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
    // gzip data cut short is not the whole body.
    if (transfer.gzip && !transfer.gzip->finished()) {
        return lib::fail(make_error(Error::Kind::Other, api->easy_strerror(CURLE_BAD_CONTENT_ENCODING)));
    }
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

bool has_header(const Headers& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return same_name(header.first, name); });
}

std::string_view reason_phrase(long status) {
    for (const auto& [code, text] : reason_phrases) {
        if (code == status) return text;
    }
    return "";
}

}  // namespace lib::http
