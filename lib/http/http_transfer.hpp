#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/http/http.hpp"

// What the HTTP backends (lib/http/http_linux.cpp, lib/http/http_windows.cpp) share: the answer as it arrives, its body
// decoded and capped while it is read. Only the backends include this header.
namespace lib::http {

class GzipDecoder;

class Transfer {
public:
    explicit Transfer(const Request& request);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // One line of the answer's head without or with its line end: a status line, which starts a new answer
    // (an interim 1xx, or the next hop of a redirect), or a header.
    void header_line(std::string_view line);
    // A whole head, its lines ending in CRLF or LF.
    void header_block(std::string_view block);

    // Bytes of the body as they arrive; false when the transfer must stop: the body grew past the cap, or
    // its gzip data is broken.
    bool body(std::string_view bytes);

    // The failure that made `body` stop the transfer, if it did; `bad_encoding` is the backend's message for
    // a body that does not decode.
    std::optional<Error> stop_error(const std::string& bad_encoding) const;

    // The answer once the backend has read it to its end; gzip data cut short is not the whole body.
    Result<Response, Error> finish(long status, const std::string& bad_encoding);

private:
    bool take(std::string_view bytes);

    std::size_t max_body_;
    bool decode_gzip_;
    Response response_;
    std::string content_encoding_;
    std::unique_ptr<GzipDecoder> gzip_;
    bool body_started_ = false;
    bool too_large_ = false;
    bool bad_encoding_ = false;
};

Error make_error(Error::Kind kind, std::string message);
Error stalled_error();

}  // namespace lib::http
