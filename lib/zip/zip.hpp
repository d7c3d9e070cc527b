#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace lib::zip {

// Extracts every entry of the archive, folders included, into an existing folder. An archive with an entry
// whose name is absolute or climbs out of the folder, or that is a symbolic link, is refused before anything
// is written. Failure texts are the zip reader's messages, or OS error texts for the files written.
Status extract(std::string_view archive, const std::filesystem::path& folder);

// What an archive may hold, checked before anything of that size is allocated. Far above any installer
// archive, far below what would exhaust a pupil's machine: the whole download is capped at 512 MiB too.
struct Limits {
    std::size_t entries = 10000;
    std::size_t name_bytes = 1024;
    std::uint64_t total_bytes = 1024u * 1024u * 1024u;
};

// The failure of an archive beyond the limits, whichever reader finds it.
inline constexpr const char* too_large = "the archive holds more than can be extracted";

// One entry of a read archive; a name ending in "/" is a folder, whose content is empty.
struct Entry {
    std::string name;
    std::string content;
    bool operator==(const Entry&) const = default;
};

// The host system that made an entry, from its "version made by"; only Unix's attributes tell a link.
inline constexpr std::uint8_t made_on_unix = 3;

// The one check of an entry before it is extracted, for every reader: the name must name a place inside the
// folder (no root, no drive, no ".." step, a backslash counting as a separator since Windows reads it as one,
// no NUL) and the entry must not be a symbolic link. The failure is the text `extract` gives.
Status check_entry(std::string_view name, std::uint8_t made_by_system, std::uint32_t external_attributes);

// Every entry of the archive with its content, each checked with `check_entry`, or the zip reader's message.
// Each platform has its own reader (libzip on Linux, lib/zip/zip_reader.hpp on Windows).
Result<std::vector<Entry>> read_archive(std::string_view archive, const Limits& limits);

}  // namespace lib::zip
