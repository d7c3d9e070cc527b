#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace lib::fs {

// Replaces the file's whole content: the bytes go to a temporary file in the same folder, reach the disk,
// and the temporary file is then renamed over the target, so a reader sees the old content or the new one
// and never a part. A failure removes the temporary file and leaves the target as it was. Failure texts are
// OS error texts.
lib::Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Creates a file that must not exist yet and writes the bytes to the disk. A failure removes what it created.
// Failure texts are OS error texts.
lib::Status write_new_file(const std::filesystem::path& path, std::string_view bytes);

// The file's content as bytes: all of it, or its first `limit` bytes when it holds more. Anything but a regular
// file (a FIFO, a device, a folder) fails at once, without waiting for a writer. Failure texts are OS error texts.
lib::Result<std::string> read_file(const std::filesystem::path& path,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace lib::fs
