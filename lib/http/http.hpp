#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.hpp"

namespace lib::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One blocking GET on a handle of its own: direct connection (no proxy), no redirects unless asked.
struct Request {
    std::string url;
    Headers headers;
    // The whole request, from the start of the connection attempt; zero means no limit.
    std::chrono::milliseconds timeout{0};
    std::chrono::milliseconds connect_timeout{30000};
    // Fails when no byte arrives for this long; zero means no limit.
    std::chrono::milliseconds stall_timeout{0};
    // A body larger than this (after decoding) fails while it is read.
    std::size_t max_body = std::numeric_limits<std::size_t>::max();
    // Ask for gzip and decode an answer in gzip (or x-gzip); an answer in any other encoding stays as sent.
    bool accept_gzip = false;
    bool follow_redirects = false;
    bool verify_certificate = true;
    bool verify_host_name = true;
};

struct Response {
    long status = 0;
    Headers headers;
    std::string body;
};

struct Error {
    enum class Kind { Timeout, TooLarge, Stalled, Connect, Other };
    Kind kind = Kind::Other;
    std::string message;
    // The status of an answer whose body failed (too large, cut, too slow), so that a caller can look at it
    // first; 0 when no status line had arrived.
    long status = 0;
};

Result<Response, Error> get(const Request& request);

// Opens the HTTP library on the calling thread, so that a request made soon after does not wait for it; `get`
// opens it by itself when nothing did before.
void open_library();

// True when a header of that name is among them; header names are ASCII and compared without letter case.
bool has_header(const Headers& headers, std::string_view name);

// The standard reason phrase of a status code, or "" for a code without one.
std::string_view reason_phrase(long status);

}  // namespace lib::http
