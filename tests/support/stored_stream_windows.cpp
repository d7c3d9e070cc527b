/*
 * Compresses content with zlib at level 9 into a buffer of compressBound size, and throws unless
 * compress2 returns Z_OK.
 */
#include <zlib.h>

#include <stdexcept>

#include "tests/support/stored_stream.hpp"

std::string stored_stream(std::string_view content) {
    // size is passed in as the capacity and comes back as the compressed length, which resize then
    // keeps.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), 9) != Z_OK) {
        throw std::runtime_error("zlib failed");
    }
    out.resize(size);
    return out;
}
