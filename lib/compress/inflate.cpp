/*
 * Inflates a deflate stream, raw or zlib-framed, through zlib into a string. Output is produced 16
 * KiB at a time and capped at a caller-given limit. The input must end exactly where the stream
 * ends.
 */
#include "lib/compress/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace lib::zlib {

Result<std::string> inflate(std::string_view compressed, Framing framing, std::size_t limit) {
    z_stream stream{};
    // Negative window bits make zlib expect a raw stream with no zlib header or checksum.
    if (inflateInit2(&stream, framing == Framing::Raw ? -MAX_WBITS : MAX_WBITS) != Z_OK) {
        return fail("zlib: out of memory");
    }
    // The guard runs inflateEnd on every return path after a successful init.
    struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};

    std::string out;
    auto next = reinterpret_cast<const Bytef*>(compressed.data());
    std::size_t left = compressed.size();
    unsigned char buffer[16384];
    for (;;) {
        // zlib counts its input in unsigned int: a larger input is fed in parts.
        if (stream.avail_in == 0 && left > 0) {
            const auto part = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = part;
            next += part;
            left -= part;
        }
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int result = ::inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was made in this call; whether that is fatal is
        // decided below.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            return fail(std::string("zlib: corrupt stream (") + (stream.msg ? stream.msg : "no message") + ")");
        }
        const std::size_t produced = sizeof buffer - stream.avail_out;
        // out.size() never exceeds limit, so the subtraction cannot wrap. Checking before the
        // append means no more than limit bytes are ever kept.
        if (produced > limit - out.size()) return fail(more_than_limit);
        out.append(reinterpret_cast<const char*>(buffer), produced);
        if (result == Z_STREAM_END) {
            // Unconsumed input in either the stream or the remaining parts means trailing bytes.
            if (stream.avail_in != 0 || left != 0) return fail(data_after_end);
            return out;
        }
        // No progress was possible: with a fresh output buffer every time, only the input can be missing.
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) return fail(truncated);
    }
}

}  // namespace lib::zlib
