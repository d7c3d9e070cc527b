#include "lib/http/http.hpp"

#include <zlib.h>

#include <algorithm>

#include "lib/http/http_transfer.hpp"
#include "lib/text/ascii_case.hpp"

namespace lib::http {
namespace {

// Header names and content codings are compared without regard to letter case.
bool same_name(std::string_view a, std::string_view b) { return lib::text::equals_ignoring_ascii_case(a, b); }

// Only gzip is decoded (also under its old name x-gzip); a body in any other encoding stays as it was sent.
bool is_gzip(std::string_view encoding) { return same_name(encoding, "gzip") || same_name(encoding, "x-gzip"); }

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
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

Transfer::Transfer(const Request& request) : max_body_(request.max_body), decode_gzip_(request.accept_gzip) {}
Transfer::~Transfer() = default;

void Transfer::header_line(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        response_.headers.clear();
        content_encoding_.clear();
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const auto name = trim_blanks(line.substr(0, colon));
    const auto value = trim_blanks(line.substr(colon + 1));
    // Repeated, the header lists the encodings in the order they were applied.
    if (same_name(name, "Content-Encoding")) {
        if (!content_encoding_.empty()) content_encoding_ += ", ";
        content_encoding_ += value;
    }
    response_.headers.emplace_back(std::string(name), std::string(value));
}

void Transfer::header_block(std::string_view block) {
    while (!block.empty()) {
        const auto end = block.find('\n');
        const auto line = block.substr(0, end);
        if (!trim_blanks(line).empty()) header_line(line);
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
}

// The cap counts decoded bytes, so an endless or oversized body stops as soon as it crosses the line.
bool Transfer::take(std::string_view bytes) {
    if (bytes.size() > max_body_ - response_.body.size()) {
        too_large_ = true;
        return false;
    }
    response_.body.append(bytes);
    return true;
}

bool Transfer::body(std::string_view bytes) {
    if (!body_started_) {
        body_started_ = true;
        if (decode_gzip_ && is_gzip(content_encoding_)) gzip_ = std::make_unique<GzipDecoder>();
    }
    if (!gzip_) return take(bytes);
    const bool fed = gzip_->feed(bytes, [&](std::string_view piece) { return take(piece); });
    if (!fed && !too_large_) bad_encoding_ = true;
    return fed;
}

std::optional<Error> Transfer::stop_error(const std::string& bad_encoding) const {
    if (too_large_) return make_error(Error::Kind::TooLarge, "response body too large");
    if (bad_encoding_) return make_error(Error::Kind::Other, bad_encoding);
    return std::nullopt;
}

Result<Response, Error> Transfer::finish(long status, const std::string& bad_encoding) {
    if (auto error = stop_error(bad_encoding)) return lib::fail(std::move(*error));
    if (gzip_ && !gzip_->finished()) return lib::fail(make_error(Error::Kind::Other, bad_encoding));
    response_.status = status;
    return std::move(response_);
}

Error make_error(Error::Kind kind, std::string message) { return Error{kind, std::move(message)}; }

Error stalled_error() { return make_error(Error::Kind::Stalled, "no data received for too long"); }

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
