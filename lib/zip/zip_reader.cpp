#include "lib/zip/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "lib/compress/inflate.hpp"
#include "lib/text/utf8.hpp"

namespace lib::zip {

namespace {

constexpr const char* not_zip = "Not a zip archive";
constexpr const char* inconsistent = "Zip archive inconsistent";
constexpr const char* multi_disk = "Multi-disk zip archives not supported";
constexpr const char* encrypted = "Encryption method not supported";
constexpr const char* method_unsupported = "Compression method not supported";
constexpr const char* zip64 = "Zip64 archives not supported";
constexpr const char* unsupported_flags = "the archive uses a zip feature this reader does not support";
constexpr const char* crc_error = "CRC error";
constexpr const char* not_utf8 = "an archive entry's name is no UTF-8 text";

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::size_t local_size = 30;
constexpr std::size_t central_size = 46;
constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_locator_size = 20;

constexpr std::uint16_t flag_encrypted = 1u << 0;
constexpr std::uint16_t flag_strong_encryption = 1u << 6;
constexpr std::uint16_t flag_masked_directory = 1u << 13;
// Bits 1 and 2 only tell how hard the deflater tried; bit 11 says the name is UTF-8.
constexpr std::uint16_t flags_understood = (1u << 1) | (1u << 2) | (1u << 11);

constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;

// Little-endian fields at a checked position of the archive.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    std::size_t size() const { return data_.size(); }
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= data_.size() && length <= data_.size() - offset;
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
    std::string_view slice(std::size_t at, std::size_t length) const { return data_.substr(at, length); }

private:
    unsigned byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
    std::string_view data_;
};

// The fields that the central directory and the local header both hold, and that must agree.
struct Header {
    std::uint16_t version_needed;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t crc;
    std::uint32_t compressed_size;
    std::uint32_t size;
    std::string_view name;
    bool operator==(const Header&) const = default;
};

// Reads the shared fields; `at` points at the version needed to extract in either record.
Header read_header(const Bytes& bytes, std::size_t at, std::string_view name) {
    return {bytes.u16(at),      bytes.u16(at + 2),  bytes.u16(at + 4),
            bytes.u16(at + 6),  bytes.u16(at + 8),  bytes.u32(at + 10),
            bytes.u32(at + 14), bytes.u32(at + 18), name};
}

// Extra fields must be well formed; those that would change what libzip and others read (a zip64 record, a
// second name) are refused rather than half understood.
const char* check_extra(std::string_view extra) {
    const Bytes fields(extra);
    std::size_t at = 0;
    while (at < fields.size()) {
        if (!fields.has(at, 4)) return inconsistent;
        const std::uint16_t id = fields.u16(at);
        const std::uint16_t length = fields.u16(at + 2);
        if (!fields.has(at + 4, length)) return inconsistent;
        if (id == 0x0001) return zip64;
        if (id == 0x7075) return unsupported_flags;
        at += 4 + std::size_t{length};
    }
    return nullptr;
}

const char* check_header(const Header& header) {
    if (header.flags & (flag_encrypted | flag_strong_encryption | flag_masked_directory)) return encrypted;
    if (header.flags & ~flags_understood) return unsupported_flags;
    if (header.method != stored && header.method != deflated) return method_unsupported;
    if (header.compressed_size == 0xffffffff || header.size == 0xffffffff) return zip64;
    if (header.method == stored && header.compressed_size != header.size) return inconsistent;
    if (!header.name.empty() && header.name.back() == '/' && header.size != 0) return inconsistent;
    if (!lib::text::is_valid_utf8(header.name)) return not_utf8;
    return nullptr;
}

// The end record: the one in the last 64 KiB whose comment reaches exactly the end. Any other record there that
// could stand (its comment inside the archive, a central directory where it points) would let another reader,
// libzip among them, see another archive, so it fails the whole archive. A record that points at no directory,
// as a stored archive inside an entry does, is data.
std::optional<std::size_t> find_end_record(const Bytes& bytes, const char*& error) {
    error = not_zip;
    if (bytes.size() < end_size) return std::nullopt;
    std::optional<std::size_t> found;
    bool another = false;
    const std::size_t last = bytes.size() - end_size;
    const std::size_t first = last > 0xffff ? last - 0xffff : 0;
    for (std::size_t at = last + 1; at-- > first;) {
        if (bytes.u32(at) != end_signature) continue;
        const std::size_t comment_end = at + end_size + bytes.u16(at + 20);
        if (comment_end == bytes.size() && !found) {
            found = at;
        } else if (comment_end <= bytes.size() && bytes.u16(at + 10) > 0) {
            const std::uint64_t directory = bytes.u32(at + 16);
            another = another || (directory + bytes.u32(at + 12) <= at && bytes.has(directory, 4) &&
                                  bytes.u32(static_cast<std::size_t>(directory)) == central_signature);
        }
    }
    if (found && another) {
        error = inconsistent;
        return std::nullopt;
    }
    return found;
}

struct Located {
    Header header;
    std::uint8_t made_by_system;
    std::uint32_t external_attributes;
    std::uint32_t local_offset;
};

}  // namespace

Result<std::vector<Entry>> read_strict(std::string_view archive, const Limits& limits) {
    const Bytes bytes(archive);
    const char* error = nullptr;
    const auto end = find_end_record(bytes, error);
    if (!end) return fail(error);
    if (*end >= zip64_locator_size && bytes.u32(*end - zip64_locator_size) == zip64_locator_signature) {
        return fail(zip64);
    }
    const std::uint16_t disk = bytes.u16(*end + 4);
    const std::uint16_t directory_disk = bytes.u16(*end + 6);
    const std::uint16_t disk_entries = bytes.u16(*end + 8);
    const std::uint16_t count = bytes.u16(*end + 10);
    const std::uint32_t directory_size = bytes.u32(*end + 12);
    const std::uint32_t directory_offset = bytes.u32(*end + 16);
    if (disk != 0 || directory_disk != 0 || disk_entries != count) return fail(multi_disk);
    if (count == 0xffff || directory_size == 0xffffffff || directory_offset == 0xffffffff) return fail(zip64);
    if (count > limits.entries) return fail(too_large);
    // The central directory ends where the end record begins, with nothing between them.
    if (std::uint64_t{directory_offset} + directory_size != *end) return fail(inconsistent);

    std::vector<Located> located;
    located.reserve(count);
    std::uint64_t total = 0;
    std::size_t at = directory_offset;
    for (std::size_t i = 0; i < count; ++i) {
        if (!bytes.has(at, central_size) || at + central_size > *end) return fail(inconsistent);
        if (bytes.u32(at) != central_signature) return fail(inconsistent);
        const std::size_t name_length = bytes.u16(at + 28);
        const std::size_t extra_length = bytes.u16(at + 30);
        const std::size_t comment_length = bytes.u16(at + 32);
        if (name_length > limits.name_bytes) return fail(too_large);
        const std::size_t record_end = at + central_size + name_length + extra_length + comment_length;
        if (record_end > *end) return fail(inconsistent);
        if (bytes.u16(at + 34) != 0) return fail(multi_disk);
        const Located entry{read_header(bytes, at + 6, bytes.slice(at + central_size, name_length)),
                            static_cast<std::uint8_t>(bytes.u16(at + 4) >> 8), bytes.u32(at + 38), bytes.u32(at + 42)};
        if (const char* bad = check_header(entry.header)) return fail(bad);
        if (const char* bad = check_extra(bytes.slice(at + central_size + name_length, extra_length))) {
            return fail(bad);
        }
        if (entry.local_offset == 0xffffffff) return fail(zip64);
        if (auto checked = check_entry(entry.header.name, entry.made_by_system, entry.external_attributes); !checked) {
            return fail(std::move(checked).error());
        }
        total += entry.header.size;
        if (total > limits.total_bytes) return fail(too_large);
        located.push_back(entry);
        at = record_end;
    }
    if (at != *end) return fail(inconsistent);

    std::vector<std::string_view> names;
    names.reserve(located.size());
    for (const auto& entry : located) names.push_back(entry.header.name);
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) return fail(inconsistent);

    std::vector<Entry> entries;
    entries.reserve(located.size());
    for (const auto& entry : located) {
        // The local header repeats the central directory's fields, and the data lies before the directory.
        const std::size_t local = entry.local_offset;
        if (local + std::uint64_t{local_size} > directory_offset) return fail(inconsistent);
        if (bytes.u32(local) != local_signature) return fail(inconsistent);
        const std::size_t name_length = bytes.u16(local + 26);
        const std::size_t extra_length = bytes.u16(local + 28);
        const std::uint64_t data = std::uint64_t{local} + local_size + name_length + extra_length;
        if (data > directory_offset || entry.header.compressed_size > directory_offset - data) {
            return fail(inconsistent);
        }
        const Header local_header = read_header(bytes, local + 4, bytes.slice(local + local_size, name_length));
        if (!(local_header == entry.header)) return fail(inconsistent);
        if (const char* bad = check_extra(bytes.slice(local + local_size + name_length, extra_length))) {
            return fail(bad);
        }

        const std::string_view compressed = bytes.slice(static_cast<std::size_t>(data), entry.header.compressed_size);
        Entry out{std::string(entry.header.name), {}};
        if (entry.header.method == stored) {
            out.content = std::string(compressed);
        } else {
            auto inflated = lib::zlib::inflate(compressed, lib::zlib::Framing::Raw, entry.header.size);
            if (!inflated) {
                // A stream longer or shorter than the entry's compressed size, or yielding more than its size, is
                // the entry's fault; libzip even takes a stream cut short once all its bytes are out.
                const bool whole = inflated.error() == lib::zlib::data_after_end ||
                                   inflated.error() == lib::zlib::more_than_limit ||
                                   inflated.error() == lib::zlib::truncated;
                return fail(whole ? inconsistent : "Compressed data invalid");
            }
            out.content = std::move(*inflated);
        }
        if (out.content.size() != entry.header.size) return fail(inconsistent);
        const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(out.content.data()), out.content.size());
        if (crc != entry.header.crc) return fail(crc_error);
        entries.push_back(std::move(out));
    }
    return entries;
}

}  // namespace lib::zip
