#pragma once

#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "lib/zip/zip.hpp"

namespace lib::zip {

// A strict zip reader (the published zip format, without its extensions): one archive, the central directory
// read and cross-checked against every local header, entries stored or deflated, neither encrypted nor
// zip64 nor with data descriptors, names UTF-8 and unique, every entry passing `check_entry`. Sizes and
// counts are checked against `limits` before anything of that size is allocated, each entry's content
// against its declared size and CRC-32. Anything else fails the whole archive.
Result<std::vector<Entry>> read_strict(std::string_view archive, const Limits& limits);

}  // namespace lib::zip
