/*
 * Tests read_file and write_file_atomic in a fresh temporary folder per test: whole-content round
 * trips, bounded reads, and the OS error text and leftover files on failure. The fixture's
 * entries() lists the folder, which is how the tests prove that no temporary file outlives a
 * write, whether it failed or not.
 */
#include "lib/os/file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/lib/os/file_size_limit.hpp"

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pelorant-file-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the writable buffer in place and returns null on failure,
        // so dir_ is set only once the folder exists.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
};

TEST_F(FileTest, WritesAndReadsBackTheWholeContent) {
    // A NUL and a CR LF pair check that bytes pass unchanged; the explicit length 5 keeps the NUL,
    // where a plain C string would end.
    std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(lib::fs::write_file_atomic(dir_ / "f.txt", bytes).ok());
    EXPECT_EQ(lib::fs::read_file(dir_ / "f.txt").value(), bytes);
    ASSERT_TRUE(lib::fs::write_file_atomic(dir_ / "f.txt", "new").ok());
    EXPECT_EQ(lib::fs::read_file(dir_ / "f.txt").value(), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"f.txt"});
}

TEST_F(FileTest, ABoundedReadStopsAtTheLimit) {
    // More than one read's worth, so that the limit also counts across reads.
    const std::string bytes(40000, 'x');
    ASSERT_TRUE(lib::fs::write_file_atomic(dir_ / "f.txt", bytes).ok());
    struct Case {
        std::size_t limit, size;
        const char* reason;
    } const cases[] = {
        {0, 0, "nothing"},
        {4097, 4097, "the first bytes"},
        {20000, 20000, "across two reads"},
        {40000, 40000, "exactly the file"},
        {40001, 40000, "the whole file when it is smaller"},
    };
    // The same 40000-byte file is read with each limit, and the size read is the smaller of limit
    // and file size, so 40001 gives 40000.
    for (const auto& c : cases)
        EXPECT_EQ(lib::fs::read_file(dir_ / "f.txt", c.limit).value().size(), c.size) << c.reason;
}

TEST_F(FileTest, ReadOfAMissingFileFailsWithTheOsErrorText) {
    auto read = lib::fs::read_file(dir_ / "missing");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "No such file or directory (os error 2)");
}

TEST_F(FileTest, WriteIntoAMissingFolderFailsWithTheOsErrorText) {
    auto written = lib::fs::write_file_atomic(dir_ / "missing" / "f.txt", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
}

TEST_F(FileTest, FailedRenameRemovesTheTemporaryFile) {
    fs::create_directories(dir_ / "target" / "inside");
    // The target is a non-empty folder, so the rename fails after the temporary file was written,
    // and the listing shows it was removed.
    auto written = lib::fs::write_file_atomic(dir_ / "target", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("(os error "), std::string::npos);
    EXPECT_EQ(entries(), std::vector<std::string>{"target"});
}

// A file-size limit makes the write itself fail part-way, as a full disk would.
TEST_F(FileTest, FailedWriteKeepsTheOldContentAndRemovesTheTemporaryFile) {
    ASSERT_TRUE(lib::fs::write_file_atomic(dir_ / "f.txt", "old").ok());
    std::optional<lib::Status> written;
    {
        // The limit lives only in this block, so the file-size limit and signal handler are
        // restored before the old content is read back.
        FileSizeLimit limit(4);
        ASSERT_TRUE(limit.active());
        written = lib::fs::write_file_atomic(dir_ / "f.txt", "much longer than four bytes");
    }
    ASSERT_FALSE(written->ok());
    EXPECT_EQ(written->error(), "File too large (os error 27)");
    EXPECT_EQ(lib::fs::read_file(dir_ / "f.txt").value(), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"f.txt"});
}

}  // namespace
