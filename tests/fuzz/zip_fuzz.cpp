#include <unistd.h>

#include <filesystem>
#include <string>

#include "lib/zip/zip.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

namespace fs = std::filesystem;

// A folder of this process with the extraction folder two levels down, so that entries climbing out of it land
// somewhere the check sees.
const fs::path& root() {
    static const fs::path path = fs::temp_directory_path() / ("pelorant-fuzz-zip-" + std::to_string(getpid()));
    return path;
}

bool is_inside(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

// Nothing is written outside the folder, whatever the archive holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = root() / "a" / "b" / "out";
    std::error_code error;
    fs::remove_all(root(), error);
    fs::create_directories(folder);
    (void)lib::zip::extract(fuzz::text(data, size), folder);
    for (auto it = fs::recursive_directory_iterator(root()); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (path == root() / "a" || path == root() / "a" / "b" || path == folder) continue;
        fuzz::check(is_inside(path, folder), "nothing is written outside the folder");
        fuzz::check(!it->is_symlink() || is_inside(fs::weakly_canonical(path), folder),
                    "no link points outside the folder");
    }
    fs::remove_all(root(), error);
    return 0;
}
