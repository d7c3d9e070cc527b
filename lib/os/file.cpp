#include "lib/os/file.hpp"

#include <atomic>
#include <string>

#include "lib/os/file_platform.hpp"
#include "lib/os/process_id.hpp"

namespace lib::fs {

namespace {

// A name that no other writer in this or another process picks at the same moment.
std::filesystem::path temporary_path(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    // Joined as paths: a name that is no text of the narrow code page must not go through a narrow string.
    std::filesystem::path name = ".";
    name += path.filename();
    name += "." + std::to_string(lib::os::process_id()) + "." + std::to_string(counter++) + ".tmp";
    return path.parent_path() / name;
}

}  // namespace

lib::Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    auto temporary = temporary_path(path);
    bool created = false;
    auto written = platform::write_new_file(temporary, bytes, created);
    if (written) written = platform::replace_file(temporary, path);
    if (!written && created) platform::remove_file(temporary);
    return written;
}

lib::Status write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    bool created = false;
    auto written = platform::write_new_file(path, bytes, created);
    if (!written && created) platform::remove_file(path);
    return written;
}

}  // namespace lib::fs
