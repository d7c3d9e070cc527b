/*
 * Runs the same extraction checks as the other zip suite against lib/zip.hpp, reading the written
 * files back through minisign_tool::read and naming the per-test folder with getpid. Each test
 * creates the folder and removes it when done.
 */
#include "lib/zip.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/minisign_tool.hpp"
#include "tests/support/zip_maker.hpp"

namespace {

namespace fs = std::filesystem;

class ZipExtract : public testing::Test {
protected:
    ZipExtract() { fs::create_directories(folder); }
    ~ZipExtract() override { fs::remove_all(folder); }

    // Zero entries, folders included, means nothing was written.
    int files_in_folder() const {
        int count = 0;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            ++count;
        }
        return count;
    }

    // getpid keeps parallel runs in separate folders.
    const fs::path folder = fs::temp_directory_path() / ("pelorant-zip-test-" + std::to_string(::getpid()));
};

TEST_F(ZipExtract, WritesFilesAndFolders) {
    const auto archive = make_zip({{"setup.exe", "MZ1"}, {"docs/", ""}, {"app/bin/tool.exe", "MZ2"}});
    ASSERT_TRUE(lib::zip::extract(archive, folder));
    EXPECT_EQ(minisign_tool::read(folder / "setup.exe"), "MZ1");
    EXPECT_TRUE(fs::is_directory(folder / "docs"));
    EXPECT_EQ(minisign_tool::read(folder / "app" / "bin" / "tool.exe"), "MZ2");
}

TEST_F(ZipExtract, RefusesEntriesOutsideTheFolderBeforeWritingAnything) {
    // Six names that leave the folder, covering parent steps, absolute forms and backslash or
    // drive-letter Windows forms.
    const char* names[] = {"../evil.exe",     "a/../../evil.exe", "/tmp/evil.exe",
                           "\\tmp\\evil.exe", "..\\evil.exe",     "C:evil.exe"};
    for (const char* name : names) {
        // "first.txt" precedes the bad entry, so an empty folder shows the whole archive was
        // checked before any write.
        const auto archive = make_zip({{"first.txt", "x"}, {name, "MZ"}});
        auto extracted = lib::zip::extract(archive, folder);
        ASSERT_FALSE(extracted) << name;
        EXPECT_EQ(extracted.error(),
                  "the archive entry \"" + std::string(name) + "\" lies outside the folder it is extracted to");
        EXPECT_EQ(files_in_folder(), 0) << name;
    }
    EXPECT_FALSE(fs::exists(folder.parent_path() / "evil.exe"));
}

TEST_F(ZipExtract, ReportsTheZipReadersMessageForGarbage) {
    // The garbage gets the reader's message verbatim.
    auto extracted = lib::zip::extract(std::string("PK\x03\x04") + "not really an archive", folder);
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.error(), "Not a zip archive");
}

}  // namespace
