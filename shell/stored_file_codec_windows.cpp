#include "lib/compress/inflate.hpp"
#include "shell/stored_file_codec.hpp"

namespace shell {

lib::Result<std::string> decompress_stored_file(std::string_view compressed) {
    // The largest stored file, a font, is a few hundred KiB; a stream that claims more is broken.
    constexpr std::size_t limit = 64u * 1024u * 1024u;
    return lib::zlib::inflate(compressed, lib::zlib::Framing::Zlib, limit);
}

}  // namespace shell
