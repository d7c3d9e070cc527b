#pragma once

#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace shell {

// One stored file's bytes as the build compressed them for this platform (cmake/embed_files.cmake): brotli on
// Linux, zlib on Windows, which has no brotli build.
lib::Result<std::string> decompress_stored_file(std::string_view compressed);

}  // namespace shell
