/*
 * Decompresses a stored file with brotli, passing the library's result and failure through.
 */
#include "lib/compress/brotli.hpp"
#include "shell/stored_file_codec.hpp"

namespace shell {

lib::Result<std::string> decompress_stored_file(std::string_view compressed) {
    return lib::brotli::decompress(compressed);
}

}  // namespace shell
