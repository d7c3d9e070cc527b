/*
 * Builds a hidden name beside `path` from its file name, the process id and an atomic per-process
 * counter: ".data.json.1234.0.tmp" for data.json.
 */
#include "lib/temporary_sibling.hpp"

#include <atomic>
#include <string>

#include "lib/process_id.hpp"

namespace lib::fs {

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    auto name = "." + path.filename().string() + "." + std::to_string(lib::os::process_id()) + "." +
                std::to_string(counter++) + ".tmp";
    return path.parent_path() / name;
}

}  // namespace lib::fs
