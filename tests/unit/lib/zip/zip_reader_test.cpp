#include "lib/zip/zip_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/zip_maker.hpp"

namespace {

using namespace std::string_literals;

TEST(ZipReadStrict, ReadsStoredAndDeflatedEntriesInDirectoryOrder) {
    std::string large;
    for (int i = 0; i < 300000; ++i) large += static_cast<char>(i * 7 % 251);
    const std::string inner = make_zip({{"a.txt", "x"}});
    const auto archive = make_zip_entries({
        {.name = "b/", .content = ""},
        {.name = "b/large.bin", .content = large},
        {.name = "stored.txt", .content = "as it is", .method = 0},
        {.name = "empty", .content = ""},
        {.name = "año\\notas.txt", .content = "hola", .flags = 1u << 11},
        // An archive stored whole as the last entry puts its end record among the last bytes, where it is data.
        {.name = "inner.zip", .content = inner, .method = 0},
    });
    auto read = lib::zip::read_strict(archive, {});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, (std::vector<lib::zip::Entry>{{"b/", ""},
                                                   {"b/large.bin", large},
                                                   {"stored.txt", "as it is"},
                                                   {"empty", ""},
                                                   {"año\\notas.txt", "hola"},
                                                   {"inner.zip", inner}}));
    auto empty = lib::zip::read_strict(make_zip_entries({}), {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(ZipReadStrict, RefusesWhatItDoesNotFullyUnderstand) {
    const std::string good = make_zip({{"a.txt", "hello hello hello"}});
    const auto one = [](ZipEntryLayout layout) { return make_zip_entries({std::move(layout)}); };
    std::string corrupt = good;
    corrupt[30 + 5] = '\xff';  // the first deflate block of a type that does not exist
    std::string bad_signature = good;
    bad_signature[0] = 'X';
    const std::string comment = good.substr(0, good.size() - 2) +
                                "\x03\x00"
                                "abc"s;
    // The local header (at 0) with one field changed that the central directory also holds: `at` is the field's
    // offset in the header.
    const auto local_differs = [&good](std::size_t at) {
        std::string changed = good;
        changed[at] = static_cast<char>(changed[at] ^ 0x02);
        return changed;
    };
    const struct {
        std::string archive;
        std::string error;
        const char* reason;
    } cases[] = {
        {"", "Not a zip archive", "nothing"},
        {good.substr(0, good.size() - 1), "Not a zip archive", "the end record cut short"},
        {good + "x", "Not a zip archive", "a byte after the end record"},
        {comment.substr(0, comment.size() - 1), "Not a zip archive", "a comment shorter than it says"},
        {good.substr(1), "Zip archive inconsistent", "offsets that no longer fit"},
        {bad_signature, "Zip archive inconsistent", "no local header where the directory points"},
        {corrupt, "Compressed data invalid", "corrupt deflate data"},
        {one({.name = "a", .content = "x", .crc = 1}), "CRC error", "a CRC-32 that does not match"},
        {one({.name = "a", .content = "x", .flags = 1}), "Encryption method not supported", "encrypted"},
        {one({.name = "a", .content = "x", .flags = 1u << 3}),
         "the archive uses a zip feature this reader does not support", "a data descriptor"},
        {one({.name = "a", .content = "x", .method = 12}), "Compression method not supported", "bzip2"},
        {one({.name = "a", .content = "x", .local_name = "b"}), "Zip archive inconsistent",
         "a local header that names another file"},
        {local_differs(4), "Zip archive inconsistent", "a local header that needs another version"},
        {local_differs(6), "Zip archive inconsistent", "a local header with other flags"},
        {local_differs(8), "Zip archive inconsistent", "a local header with another method"},
        {local_differs(10), "Zip archive inconsistent", "a local header with another time"},
        {local_differs(12), "Zip archive inconsistent", "a local header with another date"},
        {local_differs(14), "Zip archive inconsistent", "a local header with another CRC-32"},
        {local_differs(18), "Zip archive inconsistent", "a local header with another compressed size"},
        {local_differs(22), "Zip archive inconsistent", "a local header with another size"},
        {one({.name = "a/", .content = "x", .method = 0}), "Zip archive inconsistent", "a folder with content"},
        {make_zip({{"a", "1"}, {"a", "2"}}), "Zip archive inconsistent", "the same name twice"},
        {one({.name = "\xff.txt", .content = "x"}), "an archive entry's name is no UTF-8 text", "a name in CP437"},
        {one({.name = "a", .content = "x", .extra = "\x01\x00\x00\x00"s}), "Zip64 archives not supported",
         "a zip64 extra field"},
        {one({.name = "a", .content = "x", .extra = "\x55\x54\x09\x00"s}), "Zip archive inconsistent",
         "an extra field longer than the room for it"},
        {one({.name = "a\0b"s, .content = "x"}),
         "the archive entry \"a\0b\" lies outside the folder it is extracted to"s, "a NUL in the name"},
        {one({.name = "\\tmp\\evil.exe", .content = "x"}),
         "the archive entry \"\\tmp\\evil.exe\" lies outside the folder it is extracted to", "a leading backslash"},
        {one({.name = "l", .content = "x", .external_attributes = 0120777u << 16}),
         "the archive entry \"l\" is a symbolic link", "a symbolic link"},
        {good.substr(0, good.size() - 2) + "\x16\x00"s + good.substr(good.size() - 22), "Zip archive inconsistent",
         "a second end record in the comment of the first"},
    };
    for (const auto& c : cases) {
        auto read = lib::zip::read_strict(c.archive, {});
        ASSERT_FALSE(read) << c.reason;
        EXPECT_EQ(read.error(), c.error) << c.reason;
    }
    const struct {
        std::string archive;
        const char* reason;
    } accepted[] = {
        {one({.name = "l", .content = "x", .made_by = 0x0014, .external_attributes = 0120777u << 16}),
         "the attributes of a link from a Windows writer, which are no link"},
        {comment, "a comment"},
        // The end record as far from the end as it can be: 65,535 bytes of comment after it.
        {good.substr(0, good.size() - 2) + "\xff\xff"s + std::string(0xffff, 'c'), "the longest comment"},
    };
    for (const auto& c : accepted) {
        auto read = lib::zip::read_strict(c.archive, {});
        ASSERT_TRUE(read) << c.reason << ": " << read.error();
        EXPECT_EQ(read->size(), 1u) << c.reason;
    }
}

}  // namespace
