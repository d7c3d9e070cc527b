// The strict zip reader (Windows's) against libzip (Linux's), on the same bytes.
//
// The first byte chooses what the rest is:
// - even: an archive as it comes. The strict reader refuses by design much that libzip takes (a local header
//   that differs from the central directory, encryption, other methods, zip64, data descriptors, names that are
//   no UTF-8, duplicate names, bytes after the end record), so here only one direction must hold: whatever the
//   strict reader accepts, libzip accepts with the same entries, names and contents. And where libzip reads
//   every entry's data (an archive without folders, whose data libzip's side skips), the strict reader may not
//   call that data corrupt.
// - odd: a list of entries that libzip writes into an archive (stored or deflated, files and folders, UTF-8
//   names), which both readers should accept: they must agree on accepting it and on every entry. (libzip
//   writes nothing for no entries, and reads nothing as an empty archive; that case is left out.) The one
//   refusal of the strict reader's own here is by design: an entry whose stored bytes hold another end record
//   that could stand (pointing at a central directory) makes the archive two archives to other readers.
// Both readers go through the same entry check and limits (lib/zip/zip.hpp), which are part of what is compared.
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/text/utf8.hpp"
#include "lib/zip/zip.hpp"
#include "lib/zip/zip_reader.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

// Small enough that a declared size cannot take the fuzzer's memory.
const lib::zip::Limits limits{.entries = 1000, .name_bytes = 1024, .total_bytes = 64u * 1024u * 1024u};

// What each reader said, for the log of an input that breaks a property.
void report(const lib::Result<std::vector<lib::zip::Entry>>& strict,
            const lib::Result<std::vector<lib::zip::Entry>>& libzip) {
    const auto describe = [](const char* who, const lib::Result<std::vector<lib::zip::Entry>>& read) {
        if (!read) {
            std::fprintf(stderr, "%s: %s\n", who, read.error().c_str());
            return;
        }
        std::fprintf(stderr, "%s: %zu entries\n", who, read->size());
        for (const auto& entry : *read) {
            std::fprintf(stderr, "  \"%s\" %zu bytes\n", entry.name.c_str(), entry.content.size());
        }
    };
    describe("strict reader", strict);
    describe("libzip", libzip);
}

void compare_raw(std::string_view archive) {
    const auto strict = lib::zip::read_strict(archive, limits);
    const auto libzip = lib::zip::read_archive(archive, limits);
    // libzip's side reads no folder's data, so only an archive without folders has all its data read.
    const auto reads_all_data = [&] {
        return std::none_of(libzip->begin(), libzip->end(),
                            [](const auto& entry) { return entry.name.ends_with('/'); });
    };
    const bool corrupt = !strict && (strict.error() == "CRC error" || strict.error() == "Compressed data invalid");
    const bool holds = strict ? libzip && *libzip == *strict : !(libzip && corrupt && reads_all_data());
    if (holds) return;
    report(strict, libzip);
    fuzz::fail(strict ? "libzip accepts what the strict reader accepts, with the same entries"
                      : "the strict reader finds no corrupt data where libzip reads it all");
}

// Takes the input apart into entries: a flags byte (1: deflate, 2: folder), a name length byte, the name, a
// content length byte and the content. A name libzip cannot take (or twice) is left out.
std::string write_with_libzip(std::string_view input, bool& end_record_inside) {
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("pelorant-fuzz-zipdiff-" + std::to_string(getpid()) + ".zip"))
            .string();
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    fuzz::check(archive != nullptr, "libzip opens an archive to write");
    std::vector<std::string> contents;
    contents.reserve(input.size());
    std::size_t at = 0;
    while (at + 2 <= input.size()) {
        const auto flags = static_cast<unsigned char>(input[at]);
        const std::size_t name_length = static_cast<unsigned char>(input[at + 1]);
        at += 2;
        std::string name(input.substr(at, name_length));
        at += std::min(name_length, input.size() - at);
        const std::size_t content_length = at < input.size() ? static_cast<unsigned char>(input[at++]) : 0;
        contents.emplace_back(input.substr(at, content_length));
        end_record_inside = end_record_inside || contents.back().find("PK\x05\x06") != std::string::npos;
        at += std::min(content_length, input.size() - at);
        name = name.substr(0, name.find('\0'));
        if (name.empty() || !lib::text::is_valid_utf8(name)) continue;
        if (flags & 2) {
            if (name.back() == '/') name.pop_back();
            if (!name.empty()) zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        if (name.back() == '/') continue;
        zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            continue;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), flags & 1 ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 0);
    }
    fuzz::check(zip_close(archive) == 0, "libzip writes the archive");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(file);
    return bytes.str();
}

void compare_written(std::string_view input) {
    bool end_record_inside = false;
    const std::string archive = write_with_libzip(input, end_record_inside);
    // libzip writes no file for an archive without entries, and reads no bytes at all as an empty archive.
    if (archive.empty()) return;
    const auto strict = lib::zip::read_strict(archive, limits);
    const auto libzip = lib::zip::read_archive(archive, limits);
    if (strict.ok() == libzip.ok() && (!strict || *strict == *libzip)) return;
    if (!strict && end_record_inside && strict.error() == "Zip archive inconsistent") return;
    report(strict, libzip);
    fuzz::fail("both readers accept an archive libzip wrote with the same entries, or both refuse it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto input = fuzz::text(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        compare_raw(input);
    } else {
        compare_written(input);
    }
    return 0;
}
