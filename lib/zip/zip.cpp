#include "lib/zip/zip.hpp"

#include <system_error>

#include "lib/os/file.hpp"
#include "lib/os/os_error.hpp"

namespace lib::zip {

namespace {

bool stays_inside(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find_first_of("/\\", start);
        const auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace

Status check_entry(std::string_view name, std::uint8_t made_by_system, std::uint32_t external_attributes) {
    if (!stays_inside(name) || name.find('\0') != std::string_view::npos) {
        return fail("the archive entry \"" + std::string(name) + "\" lies outside the folder it is extracted to");
    }
    // Unix keeps the file mode in the upper half of the attributes; S_IFLNK is 0120000 everywhere.
    constexpr std::uint32_t file_type = 0170000;
    constexpr std::uint32_t link = 0120000;
    if (made_by_system == made_on_unix && ((external_attributes >> 16) & file_type) == link) {
        return fail("the archive entry \"" + std::string(name) + "\" is a symbolic link");
    }
    return {};
}

Status extract(std::string_view bytes, const std::filesystem::path& folder) {
    auto entries = read_archive(bytes, Limits{});
    if (!entries) return fail(std::move(entries).error());
    for (const auto& entry : *entries) {
        // Windows reads a backslash as a separator; so do we, and an archive unpacks the same on both.
        std::string name = entry.name;
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        // The names are UTF-8, whatever the platform's narrow code page.
        const std::filesystem::path target = folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
        const bool is_folder = name.back() == '/';
        std::error_code code;
        std::filesystem::create_directories(is_folder ? target : target.parent_path(), code);
        if (code) return fail(lib::os::error_text(code.value()));
        if (is_folder) continue;
        if (auto written = lib::fs::write_file_atomic(target, entry.content); !written) return written;
    }
    return {};
}

}  // namespace lib::zip
