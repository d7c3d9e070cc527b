#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "lib/http/http.hpp"
#include "lib/http/http_transfer.hpp"
#include "lib/os/os_error_windows.hpp"
#include "lib/os/wide_windows.hpp"
#include "lib/text/ascii_case.hpp"

namespace lib::http {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct HandleCloser {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// WinHTTP's own message for its codes, the system's for the others.
std::string error_text(DWORD code) { return lib::os::error_text_of(GetModuleHandleW(L"winhttp.dll"), code); }

Error last_error(Error::Kind kind) { return make_error(kind, error_text(GetLastError())); }

// A body that does not decode is a broken answer.
std::string bad_encoding_text() { return error_text(ERROR_WINHTTP_INVALID_SERVER_RESPONSE); }

// The request's limits on waiting. WinHTTP's timeouts bound each blocking step, so every step is given at
// most what is left of the whole request; zero means no limit to WinHTTP as to the request.
class Clocks {
public:
    explicit Clocks(const Request& request) : request_(request) {
        if (request.timeout.count() > 0) deadline_ = Clock::now() + request.timeout;
    }

    bool past_deadline() const { return deadline_ && Clock::now() >= *deadline_; }

    // The longest a wait for the server may take now, and whether the stall limit is what sets it.
    int wait_for_data(bool& stall_bound) const {
        const auto stall = request_.stall_timeout;
        const auto left = remaining();
        stall_bound = stall.count() > 0 && (left.count() == 0 || stall < left);
        return as_timeout(stall_bound ? stall : left);
    }
    int connect() const {
        const auto left = remaining();
        const auto connect = request_.connect_timeout;
        if (connect.count() == 0) return as_timeout(left);
        return as_timeout(left.count() == 0 ? connect : std::min(connect, left));
    }
    int whole() const { return as_timeout(remaining()); }

private:
    // At least a millisecond while the deadline has not passed: zero would mean no limit.
    milliseconds remaining() const {
        if (!deadline_) return milliseconds(0);
        const auto left = std::chrono::ceil<milliseconds>(*deadline_ - Clock::now());
        return std::max(left, milliseconds(1));
    }
    static int as_timeout(milliseconds time) {
        return static_cast<int>(std::min<long long>(time.count(), std::numeric_limits<int>::max()));
    }

    const Request& request_;
    std::optional<Clock::time_point> deadline_;
};

bool set_option(HINTERNET handle, DWORD option, DWORD value) {
    return WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

// Bounds the next wait for the server: for the head (which has a limit of its own, 90 seconds by default) and
// for each piece of the body. Returns whether the stall limit is what bounds it.
Result<bool, Error> bound_wait(HINTERNET request, const Clocks& clocks) {
    bool stall_bound = false;
    const auto wait = static_cast<DWORD>(clocks.wait_for_data(stall_bound));
    if (!set_option(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, wait) ||
        !set_option(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, wait)) {
        return lib::fail(last_error(Error::Kind::Other));
    }
    return stall_bound;
}

// The failure of a wait for the server that ran out of time.
Error timed_out(const Clocks& clocks, bool stall_bound) {
    if (stall_bound && !clocks.past_deadline()) return stalled_error();
    return make_error(Error::Kind::Timeout, error_text(ERROR_WINHTTP_TIMEOUT));
}

Error failure_of(DWORD code, const Clocks& clocks, bool stall_bound) {
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
        // Wine's WinHTTP gives a receive that ran out of time the socket's code instead.
        case WSAETIMEDOUT:
            return timed_out(clocks, stall_bound);
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return make_error(Error::Kind::Connect, error_text(code));
        default:
            return make_error(Error::Kind::Other, error_text(code));
    }
}

struct Target {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object;  // path and query
};

Result<Target, Error> crack(const std::string& url) {
    const std::wstring wide = lib::text::to_wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
        return lib::fail(last_error(Error::Kind::Other));
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        return lib::fail(make_error(Error::Kind::Other, error_text(ERROR_WINHTTP_UNRECOGNIZED_SCHEME)));
    }
    Target target;
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    target.port = parts.nPort;
    // The fragment stays with the client; the query goes to the server. Wine leaves a fragment without a query
    // in the path, so it is cut from the whole target.
    target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (const auto hash = target.object.find(L'#'); hash != std::wstring::npos) target.object.resize(hash);
    if (target.object.empty()) target.object = L"/";
    return target;
}

// The request's headers as WinHTTP takes them; the User-Agent goes to the session instead. Only the headers
// asked for are sent: Accept is */* unless the caller names another, Accept-Encoding only for gzip.
std::wstring header_lines(const Request& request) {
    std::string lines;
    for (const auto& [name, value] : request.headers) {
        if (lib::text::equals_ignoring_ascii_case(name, "User-Agent")) continue;
        lines += name + ": " + value + "\r\n";
    }
    if (!has_header(request.headers, "Accept")) lines += "Accept: */*\r\n";
    if (request.accept_gzip) lines += "Accept-Encoding: gzip\r\n";
    return lib::text::to_wide(lines);
}

std::wstring user_agent(const Request& request) {
    for (const auto& [name, value] : request.headers) {
        if (lib::text::equals_ignoring_ascii_case(name, "User-Agent")) return lib::text::to_wide(value);
    }
    return L"WinHTTP";
}

// The answer's head, as WinHTTP keeps it: status line and headers, each ending in CRLF.
Result<long, Error> read_head(HINTERNET request, Transfer& transfer) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return lib::fail(last_error(Error::Kind::Other));
    }
    size = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    std::wstring head(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(head.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, head.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return lib::fail(last_error(Error::Kind::Other));
    }
    head.resize(size / sizeof(wchar_t));
    transfer.header_block(lib::text::from_wide(head));
    return static_cast<long>(status);
}

// Reads the body piece by piece as it arrives, each wait bounded by the clocks; never the whole body at once.
Result<Response, Error> read_body_of(HINTERNET request, Transfer& transfer, const Clocks& clocks, long status) {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        if (clocks.past_deadline()) return lib::fail(timed_out(clocks, false));
        auto stall_bound = bound_wait(request, clocks);
        if (!stall_bound) return lib::fail(std::move(stall_bound).error());
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            return lib::fail(failure_of(GetLastError(), clocks, *stall_bound));
        }
        if (available == 0) break;
        DWORD got = 0;
        if (!WinHttpReadData(request, buffer.data(), std::min<DWORD>(available, static_cast<DWORD>(buffer.size())),
                             &got)) {
            return lib::fail(failure_of(GetLastError(), clocks, *stall_bound));
        }
        if (got == 0) break;
        if (!transfer.body(std::string_view(buffer.data(), got))) {
            return lib::fail(*transfer.stop_error(bad_encoding_text()));
        }
    }
    if (clocks.past_deadline()) return lib::fail(timed_out(clocks, false));
    return transfer.finish(status, bad_encoding_text());
}

// A body that fails still tells the answer's status, so that a caller can look at it first.
Result<Response, Error> read_body(HINTERNET request, Transfer& transfer, const Clocks& clocks, long status) {
    auto response = read_body_of(request, transfer, clocks, status);
    if (!response) {
        Error error = std::move(response).error();
        error.status = status;
        return lib::fail(std::move(error));
    }
    return response;
}

}  // namespace

// WinHTTP is a system library of every Windows: nothing to open.
void open_library() {}

Result<Response, Error> get(const Request& request) {
    const Clocks clocks(request);
    auto target = crack(request.url);
    if (!target) return lib::fail(std::move(target).error());

    // A session of its own for every request, so that no connection outlives it; never a proxy, whatever
    // the system's settings say.
    Handle session(WinHttpOpen(user_agent(request).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return lib::fail(last_error(Error::Kind::Other));
    Handle connection(WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    if (!connection) return lib::fail(last_error(Error::Kind::Other));
    // The address is sent as the caller wrote it: it is already escaped.
    const DWORD flags =
        WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY | (target->secure ? WINHTTP_FLAG_SECURE : 0);
    Handle handle(WinHttpOpenRequest(connection.get(), L"GET", target->object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!handle) return lib::fail(last_error(Error::Kind::Other));
    HINTERNET http = handle.get();

    // No cookies, no credentials of the user, no reuse of the connection, no redirects unless asked, and no
    // decoding by WinHTTP: gzip is decoded by the transfer, under the size limit.
    const DWORD redirects =
        request.follow_redirects ? WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD insecure = 0;
    if (!request.verify_certificate) {
        insecure |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                    SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    }
    if (!request.verify_host_name) insecure |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
    const bool set =
        set_option(http, WINHTTP_OPTION_DISABLE_FEATURE,
                   WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION | WINHTTP_DISABLE_KEEP_ALIVE) &&
        set_option(http, WINHTTP_OPTION_AUTOLOGON_POLICY, WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH) &&
        set_option(http, WINHTTP_OPTION_REDIRECT_POLICY, redirects) &&
        (!request.follow_redirects || set_option(http, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, 10)) &&
        (insecure == 0 || set_option(http, WINHTTP_OPTION_SECURITY_FLAGS, insecure));
    if (!set) return lib::fail(last_error(Error::Kind::Other));

    const std::wstring headers = header_lines(request);
    if (!WinHttpAddRequestHeaders(http, headers.c_str(), static_cast<DWORD>(headers.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
        return lib::fail(last_error(Error::Kind::Other));
    }

    // Name lookup, connecting and sending each wait at most what is left of the whole request; connecting
    // also no longer than its own limit.
    if (!WinHttpSetTimeouts(http, clocks.whole(), clocks.connect(), clocks.whole(), clocks.whole())) {
        return lib::fail(last_error(Error::Kind::Other));
    }
    // Wine's WinHTTP already waits for the head inside WinHttpSendRequest, so the wait is bounded before it;
    // and again after it, so that what connecting took comes off the wait.
    auto stall_bound = bound_wait(http, clocks);
    if (!stall_bound) return lib::fail(std::move(stall_bound).error());
    if (!WinHttpSendRequest(http, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        return lib::fail(failure_of(GetLastError(), clocks, *stall_bound));
    }
    stall_bound = bound_wait(http, clocks);
    if (!stall_bound) return lib::fail(std::move(stall_bound).error());
    if (!WinHttpReceiveResponse(http, nullptr)) return lib::fail(failure_of(GetLastError(), clocks, *stall_bound));

    Transfer transfer(request);
    auto status = read_head(http, transfer);
    if (!status) return lib::fail(std::move(status).error());
    return read_body(http, transfer, clocks, *status);
}

}  // namespace lib::http
