#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/kiosk.hpp"
#include "tests/support/program_data.hpp"
#include "tests/unit/lib/file_size_limit.hpp"

namespace {

namespace fs = std::filesystem;

// A failed write must not leave an empty or cut kiosk file: that would switch the lock off. The write fails
// part-way under a file size limit, which only Linux has.
TEST(KioskFileWrite, AFailedWriteKeepsTheOldRecord) {
    const fake::ProgramData program_data;
    program_data.write_kiosk_file("old$record");
    std::optional<int> code;
    {
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        code = pelorant::handle_kiosk_options({"pelorant", "--fijar-clave=secreto"});
    }
    EXPECT_EQ(code, 1);
    std::ifstream in(program_data.kiosk_file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old$record");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(program_data.kiosk_file().parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"quiosco.txt"});
}

}  // namespace
