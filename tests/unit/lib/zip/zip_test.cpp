/*
 * Checks that lib::zip::extract writes an archive's files and folders under a target folder, and
 * that it refuses escaping names and symbolic links before anything reaches the disk. It also
 * checks that the reader's own error text is passed on, and that lib::zip::read_archive keeps to
 * each Limits field at its exact bound. The ZipExtract fixture gives every test a fresh folder
 * named after the process and removes it afterwards.
 */
#include "lib/zip/zip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/os/file.hpp"
#include "lib/os/process_id.hpp"
#include "tests/support/zip_maker.hpp"

namespace {

namespace fs = std::filesystem;

class ZipExtract : public testing::Test {
protected:
    ZipExtract() { fs::create_directories(folder); }
    ~ZipExtract() override { fs::remove_all(folder); }

    // Counts every entry at any depth, folders as well as files, so zero means extraction created
    // nothing at all, not even a subfolder.
    int files_in_folder() const {
        int count = 0;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            ++count;
        }
        return count;
    }

    // The process id in the name keeps test runs that happen at the same time from sharing or
    // deleting each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("pelorant-zip-test-" + std::to_string(lib::os::process_id()));
};

TEST_F(ZipExtract, WritesFilesAndFolders) {
    // The entry "docs/" has a trailing slash and empty content, so it must come out as a directory
    // rather than an empty file.
    const auto archive = make_zip({{"setup.exe", "MZ1"}, {"docs/", ""}, {"app/bin/tool.exe", "MZ2"}});
    ASSERT_TRUE(lib::zip::extract(archive, folder));
    EXPECT_EQ(*lib::fs::read_file(folder / "setup.exe"), "MZ1");
    EXPECT_TRUE(fs::is_directory(folder / "docs"));
    EXPECT_EQ(*lib::fs::read_file(folder / "app" / "bin" / "tool.exe"), "MZ2");
}

TEST_F(ZipExtract, RefusesEntriesOutsideTheFolderBeforeWritingAnything) {
    // Covers parent steps, parent steps hidden behind a subfolder, absolute POSIX and backslash
    // paths, and drive-relative and drive-absolute Windows names.
    const char* names[] = {"../evil.exe",     "a/../../evil.exe", "/tmp/evil.exe", "..\\evil.exe",
                           "\\tmp\\evil.exe", "C:evil.exe",       "C:\\evil.exe"};
    for (const char* name : names) {
        // The harmless "first.txt" comes first, so a zero count afterwards shows that every name
        // was checked before the first entry was written.
        const auto archive = make_zip({{"first.txt", "x"}, {name, "MZ"}});
        auto extracted = lib::zip::extract(archive, folder);
        ASSERT_FALSE(extracted) << name;
        EXPECT_EQ(extracted.error(),
                  "the archive entry \"" + std::string(name) + "\" lies outside the folder it is extracted to");
        EXPECT_EQ(files_in_folder(), 0) << name;
    }
    // The paths that escape one level up would land here.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "evil.exe"));
}

TEST_F(ZipExtract, RefusesSymbolicLinks) {
    const auto archive =
        make_zip_entries({{.name = "first.txt", .content = "x"},
                          {.name = "link", .content = "/etc/passwd", .external_attributes = 0120777u << 16}});
    auto extracted = lib::zip::extract(archive, folder);
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.error(), "the archive entry \"link\" is a symbolic link");
    EXPECT_EQ(files_in_folder(), 0);
}

TEST_F(ZipExtract, ReportsTheZipReadersMessageForGarbage) {
    // The expected text is the zip reader's own message, passed through unchanged.
    auto extracted = lib::zip::extract(std::string("PK\x03\x04") + "not really an archive", folder);
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.error(), "Not a zip archive");
}

// The limits hold whichever reader the platform has.
TEST(ZipReadArchive, KeepsToTheLimits) {
    // Each name is 5 bytes and the contents add up to 600 + 600 = 1200 bytes, so the first case
    // sits exactly on all three limits and each other case lowers one limit by one.
    const auto archive = make_zip({{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(600, 'b')}});
    const struct {
        lib::zip::Limits limits;
        bool ok;
        const char* reason;
    } cases[] = {
        {{.entries = 2, .name_bytes = 5, .total_bytes = 1200}, true, "exactly at every limit"},
        {{.entries = 1, .name_bytes = 5, .total_bytes = 1200}, false, "one entry too many"},
        {{.entries = 2, .name_bytes = 4, .total_bytes = 1200}, false, "a name one byte too long"},
        {{.entries = 2, .name_bytes = 5, .total_bytes = 1199}, false, "one byte too many"},
    };
    for (const auto& c : cases) {
        auto read = lib::zip::read_archive(archive, c.limits);
        EXPECT_EQ(read.ok(), c.ok) << c.reason;
        // The error is compared only when failure was both expected and produced; an unexpected
        // success has already been reported by the check above.
        if (!c.ok && !read.ok()) {
            EXPECT_EQ(read.error(), lib::zip::too_large) << c.reason;
        }
    }
}

}  // namespace
