#include "lib/zip.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "lib/os_error.hpp"

namespace lib::zip {

namespace {

struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct CloseEntry {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// An entry may only name a place inside the folder: no root, no drive, no ".." step (either separator counts,
// since Windows reads a backslash as one).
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

Status write_entry(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target) {
    std::unique_ptr<zip_file_t, CloseEntry> entry(zip_fopen_index(archive, index, 0));
    if (!entry) return fail(std::string(zip_strerror(archive)));
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(target.c_str(), "wb"));
    if (!file) return fail(lib::os::error_text(errno));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) return fail(std::string(zip_file_strerror(entry.get())));
        if (read == 0) break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), file.get()) !=
            static_cast<std::size_t>(read)) {
            return fail(lib::os::error_text(errno));
        }
    }
    if (std::fclose(file.release()) != 0) return fail(lib::os::error_text(errno));
    return {};
}

}  // namespace

Status extract(std::string_view bytes, const std::filesystem::path& folder) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(std::move(text));
    }
    std::unique_ptr<zip_t, Discard> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(std::move(text));
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) return fail(zip_error_text(ZIP_ER_INCONS));
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name) return fail(std::string(zip_strerror(archive.get())));
        if (!stays_inside(name)) {
            return fail("the archive entry \"" + std::string(name) + "\" lies outside the folder it is extracted to");
        }
        names.emplace_back(name);
    }

    for (std::size_t i = 0; i < names.size(); ++i) {
        // Windows reads a backslash as a separator; so do we, and an archive unpacks the same on both.
        std::string name = names[i];
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        const std::filesystem::path target = folder / std::filesystem::path(name);
        const bool is_folder = name.back() == '/';
        std::error_code code;
        std::filesystem::create_directories(is_folder ? target : target.parent_path(), code);
        if (code) return fail(lib::os::error_text(code.value()));
        if (is_folder) continue;
        auto written = write_entry(archive.get(), i, target);
        if (!written) return written;
    }
    return {};
}

}  // namespace lib::zip
