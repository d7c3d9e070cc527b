#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace lib::zlib {

// How the deflate stream (RFC 1951) is framed: bare, as zip entries hold it, or in the zlib format (RFC 1950).
enum class Framing { Raw, Zlib };

// Inflates one whole deflate stream that must end exactly where the input ends. Corrupt or truncated data,
// bytes after the end of the stream, or more than `limit` bytes of output fail; at most `limit` bytes are
// ever held.
Result<std::string> inflate(std::string_view compressed, Framing framing, std::size_t limit);

}  // namespace lib::zlib
