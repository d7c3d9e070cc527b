/*
 * Serves files from the embedded table. Each read scans the table for the path and decompresses
 * that file anew, with no cache kept.
 */
#include "shell/stored_file_source.hpp"

#include "shell/stored_file_codec.hpp"

namespace shell {

StoredFileSource::StoredFileSource(const EmbeddedFiles& files) : files_(files) {}

lib::Result<std::optional<std::string>> StoredFileSource::read(std::string_view path) const {
    for (std::size_t i = 0; i < files_.count; ++i) {
        const EmbeddedFile& file = files_.files[i];
        // The first entry whose path matches wins.
        if (file.path != path) continue;
        auto bytes = decompress_stored_file(std::string_view(reinterpret_cast<const char*>(file.data), file.size));
        if (!bytes) return lib::fail("stored file " + std::string(path) + ": " + bytes.error());
        return std::optional<std::string>(std::move(*bytes));
    }
    // An empty optional means the path is not stored, which callers can tell apart from a
    // decompression failure.
    return std::optional<std::string>();
}

std::optional<std::string> StoredFileSource::get(std::string_view path) const {
    auto bytes = read(path);
    // Here a failure to decompress looks the same as a path that is not stored.
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::vector<std::string> StoredFileSource::paths() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < files_.count; ++i) out.emplace_back(files_.files[i].path);
    return out;
}

std::vector<std::string> StoredFileSource::script_hashes(std::string_view) const {
    // One hash for every page and none for single pages.
    if (files_.script_hash.empty()) return {};
    return {std::string(files_.script_hash)};
}

}  // namespace shell
