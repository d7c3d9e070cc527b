/*
 * Compresses content with brotli at maximum quality into a buffer sized by the encoder's
 * worst-case bound, and throws if the encoder reports failure.
 */
#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>

#include "tests/support/stored_stream.hpp"

std::string stored_stream(std::string_view content) {
    std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
    // size goes in as the buffer's capacity and comes back as the compressed length, which resize
    // then keeps.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                               reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli failed");
    }
    out.resize(size);
    return out;
}
