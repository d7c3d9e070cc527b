/*
 * Extracts a zip archive held in memory into a folder through libzip, which zip_library loads and
 * binds on first use; libzip is reached only through the function table it fills. extract checks
 * every entry name with stays_inside before anything is written. It then creates each folder and
 * streams each file entry to disk with write_entry. The unique_ptr deleters close every libzip
 * handle and file on each early return.
 */
#include "lib/zip.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "lib/os_error.hpp"
#include "lib/shared_library.hpp"

namespace lib::zip {

namespace {

// The functions of libzip used here.
struct Zip {
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_error_init) error_init = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_file_strerror) file_strerror = nullptr;
    decltype(&::zip_source_buffer_create) source_buffer_create = nullptr;
    decltype(&::zip_open_from_source) open_from_source = nullptr;
    decltype(&::zip_source_free) source_free = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_get_name) get_name = nullptr;
};

// libzip is opened at its first use: only an update needs it, and with its crypto library it would add to the
// loader's work at every start. The failure says why it cannot be opened.
const Result<const Zip*>& zip_library() {
    // A function-local static: the lambda runs once, and its result, failure included, is returned
    // to every later call without another attempt to load.
    static const Result<const Zip*> api = []() -> Result<const Zip*> {
        auto library = SharedLibrary::open("libzip.so.4");
        if (!library) return fail(std::move(library).error());
        // Static so that the pointer handed out stays valid after the lambda returns.
        static Zip zip;
        // The && chain stops at the first missing symbol; the partly filled table is then never
        // handed out, since the failure is returned instead.
        const bool bound =
            library->bind(zip.discard, "zip_discard") && library->bind(zip.fclose, "zip_fclose") &&
            library->bind(zip.error_init, "zip_error_init") &&
            library->bind(zip.error_init_with_code, "zip_error_init_with_code") &&
            library->bind(zip.error_strerror, "zip_error_strerror") &&
            library->bind(zip.error_fini, "zip_error_fini") && library->bind(zip.fopen_index, "zip_fopen_index") &&
            library->bind(zip.strerror, "zip_strerror") && library->bind(zip.fread, "zip_fread") &&
            library->bind(zip.file_strerror, "zip_file_strerror") &&
            library->bind(zip.source_buffer_create, "zip_source_buffer_create") &&
            library->bind(zip.open_from_source, "zip_open_from_source") &&
            library->bind(zip.source_free, "zip_source_free") &&
            library->bind(zip.get_num_entries, "zip_get_num_entries") && library->bind(zip.get_name, "zip_get_name");
        if (!bound) return fail(std::string("libzip.so.4 lacks a function this program uses"));
        return &zip;
    }();
    return api;
}

struct Discard {
    const Zip* zip;
    void operator()(zip_t* archive) const { zip->discard(archive); }
};
struct CloseEntry {
    const Zip* zip;
    void operator()(zip_file_t* entry) const { zip->fclose(entry); }
};
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string zip_error_text(const Zip& zip, int code) {
    zip_error_t error;
    zip.error_init_with_code(&error, code);
    std::string text = zip.error_strerror(&error);
    zip.error_fini(&error);
    return text;
}

// An entry may only name a place inside the folder: no root, no drive, no ".." step (either separator counts,
// since Windows reads a backslash as one).
bool stays_inside(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    // A second character ':' reads as a drive, so "C:x" is refused, as is any name such as "a:b".
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    // Walks each part between separators; start may reach the size, so a trailing separator gives
    // an empty last part. For "a/../b" the parts are "a" and then "..", which fails, while "a..b"
    // or "..." pass.
    while (start <= name.size()) {
        const auto end = name.find_first_of("/\\", start);
        const auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

Status write_entry(const Zip& zip, zip_t* archive, zip_uint64_t index, const std::filesystem::path& target) {
    std::unique_ptr<zip_file_t, CloseEntry> entry(zip.fopen_index(archive, index, 0), CloseEntry{&zip});
    if (!entry) return fail(std::string(zip.strerror(archive)));
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(target.c_str(), "wb"));
    if (!file) return fail(lib::os::error_text(errno));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // Copies in 64 KiB pieces, so an entry's size never decides how much is held in memory; a
        // negative count is libzip's read failure and zero is the end.
        const zip_int64_t read = zip.fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) return fail(std::string(zip.file_strerror(entry.get())));
        if (read == 0) break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), file.get()) !=
            static_cast<std::size_t>(read)) {
            return fail(lib::os::error_text(errno));
        }
    }
    // The file is released from its deleter and closed here so that a failed final flush is
    // reported, not lost; the deleter ignores fclose's result.
    if (std::fclose(file.release()) != 0) return fail(lib::os::error_text(errno));
    return {};
}

}  // namespace

Status extract(std::string_view bytes, const std::filesystem::path& folder) {
    const auto& library = zip_library();
    if (!library) return fail("the zip library could not be opened: " + library.error());
    const Zip& zip = **library;
    zip_error_t error;
    zip.error_init(&error);
    // The 0 tells libzip not to free the caller's bytes; they must stay alive while the archive is
    // open, which holds since the archive is discarded before extract returns.
    zip_source_t* source = zip.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = zip.error_strerror(&error);
        zip.error_fini(&error);
        return fail(std::move(text));
    }
    std::unique_ptr<zip_t, Discard> archive(zip.open_from_source(source, ZIP_RDONLY, &error), Discard{&zip});
    if (!archive) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open the archive owns it.
        zip.source_free(source);
        std::string text = zip.error_strerror(&error);
        zip.error_fini(&error);
        return fail(std::move(text));
    }
    zip.error_fini(&error);

    const zip_int64_t count = zip.get_num_entries(archive.get(), 0);
    // A negative count is reported with libzip's text for an inconsistent archive.
    if (count < 0) return fail(zip_error_text(zip, ZIP_ER_INCONS));
    std::vector<std::string> names;
    // Every name is checked before any entry is written, so a refused archive leaves the folder
    // untouched.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip.get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name) return fail(std::string(zip.strerror(archive.get())));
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
        // stays_inside refused empty names, so back() has a character to read; a trailing '/'
        // marks a folder.
        const bool is_folder = name.back() == '/';
        std::error_code code;
        // A file needs only its parent folders; create_directories reports no error for folders
        // that already exist.
        std::filesystem::create_directories(is_folder ? target : target.parent_path(), code);
        if (code) return fail(lib::os::error_text(code.value()));
        if (is_folder) continue;
        auto written = write_entry(zip, archive.get(), i, target);
        if (!written) return written;
    }
    return {};
}

}  // namespace lib::zip
