#pragma once

#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace lib::brotli {

// Decompresses one whole brotli stream (RFC 7932). Corrupt, truncated or trailing data fails.
Result<std::string> decompress(std::string_view compressed);

}  // namespace lib::brotli
