#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One entry as the maker writes it; the fields past the content let a test write what a careful writer would not.
struct ZipEntryLayout {
    std::string name;
    std::string content;
    std::uint16_t method = 8;  // 8 deflates the content; any other method stores the bytes as given.
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc{};  // the content's CRC-32 when unset
    std::uint16_t made_by = 0x0314;      // Unix, format 2.0
    std::uint32_t external_attributes = 0100644u << 16;
    std::optional<std::string> local_name{};  // the local header's name when it should differ from the directory's
    std::string extra{};                      // extra fields, the same in both records
};

// A zip archive in memory with the given entries (a name ending in "/" is a folder), written by a small writer of
// our own over zlib, so that the tests of both platforms have the same archives.
std::string make_zip_entries(const std::vector<ZipEntryLayout>& entries);
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries);
