#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace lib::zlib {

// How the deflate stream (RFC 1951) is framed: bare, as zip entries hold it, or in the zlib format (RFC 1950).
enum class Framing { Raw, Zlib };

// The failures of a stream that is whole and sound but does not fit what its container declared.
inline constexpr const char* data_after_end = "zlib: data after the end of the stream";
inline constexpr const char* more_than_limit = "zlib: more data than expected";
inline constexpr const char* truncated = "zlib: truncated stream";

// Inflates one whole deflate stream that must end exactly where the input ends. Corrupt or truncated data,
// bytes after the end of the stream, or more than `limit` bytes of output fail; at most `limit` bytes are
// ever held.
Result<std::string> inflate(std::string_view compressed, Framing framing, std::size_t limit);

}  // namespace lib::zlib
