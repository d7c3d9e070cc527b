/*
 * Writes zip archives byte by byte: each entry becomes a local header followed by its data, its
 * central directory record is gathered in a second string, and the two are joined under an end
 * record that points back at the directory.
 */
#include "tests/support/zip_maker.hpp"

#include <zlib.h>

#include <stdexcept>

namespace {

// Little-endian, as zip fields are: put16(out, 0x0314) appends 0x14 then 0x03; only the low 16
// bits of value count.
void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Negative window bits make zlib write raw deflate with no zlib header or checksum, which is what
// a zip entry holds. The output is sized by deflateBound so that one Z_FINISH call can end the
// stream, then cut to total_out; a stream that did not end throws.
std::string raw_deflate(const std::string& input) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace

std::string make_zip_entries(const std::vector<ZipEntryLayout>& entries) {
    std::string archive;
    std::string directory;
    for (const auto& entry : entries) {
        const bool folder = entry.name.ends_with("/");
        // A folder is always stored with method 0, whatever the entry asks; only method 8
        // deflates, and any other number keeps the bytes as given.
        const std::uint16_t method = folder ? 0 : entry.method;
        const std::string data = method == 8 ? raw_deflate(entry.content) : entry.content;
        // The CRC is taken over the uncompressed content, so a test can write a wrong one only
        // through entry.crc.
        const auto crc = entry.crc.value_or(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()))));
        // Where this entry's local header starts, written later into its directory record.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        // The fields from "version needed" to the extra field's length, which both records share.
        const auto shared = [&](std::string& out, const std::string& name) {
            put16(out, 20);
            put16(out, entry.flags);
            put16(out, method);
            put16(out, 0);     // time
            put16(out, 0x21);  // date: 1980-01-01
            put32(out, crc);
            put32(out, static_cast<std::uint32_t>(data.size()));
            put32(out, static_cast<std::uint32_t>(entry.content.size()));
            put16(out, static_cast<std::uint32_t>(name.size()));
            put16(out, static_cast<std::uint32_t>(entry.extra.size()));
        };
        // A differing local name lets a test make the two records disagree.
        const std::string& local_name = entry.local_name ? *entry.local_name : entry.name;
        put32(archive, 0x04034b50);
        shared(archive, local_name);
        archive += local_name + entry.extra + data;

        put32(directory, 0x02014b50);
        put16(directory, entry.made_by);
        shared(directory, entry.name);
        put16(directory, 0);  // comment length
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        // A folder still carrying the file default 0100644 gets mode 040755 plus the 0x10 folder
        // bit; any other value a test set is kept.
        put32(directory, folder && entry.external_attributes == (0100644u << 16) ? (040755u << 16) | 0x10
                                                                                 : entry.external_attributes);
        put32(directory, offset);
        directory += entry.name + entry.extra;
    }
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    // End record: disk numbers 0, the entry count for this disk and in all, the directory's size
    // and offset, and no comment.
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, 0);
    return archive;
}

std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<ZipEntryLayout> layouts;
    for (const auto& [name, content] : entries) layouts.push_back({.name = name, .content = content});
    return make_zip_entries(layouts);
}
