/*
 * Reads a zip archive held in memory into a list of entries through libzip, which zip_library
 * loads on first use. read_archive refuses an archive beyond the Limits: first the entry count
 * before the list is allocated, then each name's length, then the running sum of bytes read. Every
 * name and attribute passes check_entry before any content is read. read_entry then fills each
 * file's content in pieces from one shared budget.
 */
#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/os/shared_library.hpp"
#include "lib/zip/zip.hpp"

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
    // Gives the host system and external attributes that check_entry needs to refuse symbolic
    // links.
    decltype(&::zip_file_get_external_attributes) get_external_attributes = nullptr;
};

// libzip is opened at its first use: only an update needs it, and with its crypto library it would add to the
// loader's work at every start. The failure says why it cannot be opened.
const Result<const Zip*>& zip_library() {
    // Loaded once; the result, failure included, is kept for every later call.
    static const Result<const Zip*> api = []() -> Result<const Zip*> {
        auto library = SharedLibrary::open("libzip.so.4");
        if (!library) return fail(std::move(library).error());
        static Zip zip;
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
            library->bind(zip.get_num_entries, "zip_get_num_entries") && library->bind(zip.get_name, "zip_get_name") &&
            library->bind(zip.get_external_attributes, "zip_file_get_external_attributes");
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

std::string zip_error_text(const Zip& zip, int code) {
    zip_error_t error;
    zip.error_init_with_code(&error, code);
    std::string text = zip.error_strerror(&error);
    zip.error_fini(&error);
    return text;
}

// The entry's whole content, read in pieces so that a size the archive lies about cannot take more than is left
// of the limit.
Result<std::string> read_entry(const Zip& zip, zip_t* archive, zip_uint64_t index, std::uint64_t& left) {
    // Opened by index with no flags, and closed by CloseEntry whichever way the function returns.
    std::unique_ptr<zip_file_t, CloseEntry> entry(zip.fopen_index(archive, index, 0), CloseEntry{&zip});
    if (!entry) return fail(std::string(zip.strerror(archive)));
    std::string content;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t read = zip.fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) return fail(std::string(zip.file_strerror(entry.get())));
        if (read == 0) break;
        // The piece is weighed before it is appended, so content never outgrows the budget: with
        // 100 bytes left, a 65536-byte piece fails at once.
        if (static_cast<std::uint64_t>(read) > left) return fail(too_large);
        // left belongs to the caller, so it shrinks across entries and caps their sum, not each
        // entry on its own.
        left -= static_cast<std::uint64_t>(read);
        content.append(buffer.data(), static_cast<std::size_t>(read));
    }
    return content;
}

}  // namespace

Result<std::vector<Entry>> read_archive(std::string_view bytes, const Limits& limits) {
    const auto& library = zip_library();
    if (!library) return fail("the zip library could not be opened: " + library.error());
    const Zip& zip = **library;
    zip_error_t error;
    zip.error_init(&error);
    // The 0 keeps libzip from freeing the caller's bytes, which the archive reads until it is
    // discarded at return.
    zip_source_t* source = zip.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = zip.error_strerror(&error);
        zip.error_fini(&error);
        return fail(std::move(text));
    }
    std::unique_ptr<zip_t, Discard> archive(zip.open_from_source(source, ZIP_RDONLY, &error), Discard{&zip});
    if (!archive) {
        // A failed open leaves the source with the caller.
        zip.source_free(source);
        std::string text = zip.error_strerror(&error);
        zip.error_fini(&error);
        return fail(std::move(text));
    }
    zip.error_fini(&error);

    const zip_int64_t count = zip.get_num_entries(archive.get(), 0);
    if (count < 0) return fail(zip_error_text(zip, ZIP_ER_INCONS));
    // Checked before the vector is sized from count: 10001 entries against the default 10000 fail
    // here.
    if (static_cast<std::uint64_t>(count) > limits.entries) return fail(too_large);
    // Every name is checked before any content is read.
    std::vector<Entry> entries(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const char* name = zip.get_name(archive.get(), i, 0);
        if (!name) return fail(std::string(zip.strerror(archive.get())));
        entries[i].name = name;
        // A name over the limit fails even though it is already copied; the limit bounds what the
        // returned entries hold.
        if (entries[i].name.size() > limits.name_bytes) return fail(too_large);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // libzip fills in the system that made the entry and its attributes; a negative result is
        // a read failure.
        if (zip.get_external_attributes(archive.get(), i, 0, &system, &attributes) < 0) {
            return fail(std::string(zip.strerror(archive.get())));
        }
        if (auto checked = check_entry(entries[i].name, system, attributes); !checked) {
            return fail(std::move(checked).error());
        }
    }
    // One budget for the whole archive: with the default limits, all contents together may hold at
    // most 1 GiB.
    std::uint64_t left = limits.total_bytes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Names ending in "/" are folders and keep empty content; check_entry refused empty names,
        // so back() has a character to read.
        if (entries[i].name.back() == '/') continue;
        auto content = read_entry(zip, archive.get(), i, left);
        if (!content) return fail(std::move(content).error());
        entries[i].content = std::move(*content);
    }
    // Entries come out in archive order, each with its content.
    return entries;
}

}  // namespace lib::zip
