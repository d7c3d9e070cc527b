/*
 * Tests the Windows build of write_file_atomic and read_file in a per-test folder. A UTF-8 file
 * name must reach the system as the same characters, a shorter write must replace all of a longer
 * content, and failures must carry error_text of the system's code while leaving no extra entry in
 * the folder.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "lib/os/file.hpp"
#include "lib/os/os_error.hpp"

namespace {

namespace fs = std::filesystem;

class WindowsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps the folders of parallel test processes apart, and the counter keeps
        // the tests within one process apart.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("pelorant-file-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::size_t entries() const { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); }

    fs::path dir_;
};

TEST_F(WindowsFile, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
    // The name is UTF-8 text: it must reach the system as the same characters.
    const fs::path file = dir_ / fs::path(u8"servidor-\u00F1.txt");
    ASSERT_TRUE(lib::fs::write_file_atomic(file, "http://first.example.org/long"));
    // The second content is shorter than the first, so any tail left over from the old content
    // would show in the read below.
    ASSERT_TRUE(lib::fs::write_file_atomic(file, "http://10.0.0.5"));
    EXPECT_EQ(lib::fs::read_file(file).value(), "http://10.0.0.5");
    EXPECT_EQ(lib::fs::read_file(file, 7).value(), "http://");
    EXPECT_EQ(entries(), 1u);
    EXPECT_TRUE(fs::exists(dir_ / fs::path(u8"servidor-\u00F1.txt")));
}

TEST_F(WindowsFile, FailuresCarryTheSystemsTextAndLeaveNothingBehind) {
    const auto missing_folder = lib::fs::write_file_atomic(dir_ / "no" / "servidor.txt", "x");
    ASSERT_FALSE(missing_folder);
    EXPECT_EQ(missing_folder.error(), lib::os::error_text(ERROR_PATH_NOT_FOUND));

    const auto missing_file = lib::fs::read_file(dir_ / "servidor.txt");
    ASSERT_FALSE(missing_file);
    EXPECT_EQ(missing_file.error(), lib::os::error_text(ERROR_FILE_NOT_FOUND));

    // A folder where the file should be: the rename fails and the temporary file goes.
    fs::create_directories(dir_ / "quiosco.txt");
    EXPECT_FALSE(lib::fs::write_file_atomic(dir_ / "quiosco.txt", "x"));
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
