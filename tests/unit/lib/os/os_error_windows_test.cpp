/*
 * Checks error_text on Windows: a known code gives the system's message on one line, with no line
 * break or trailing blank before " (os error N)"; a code with no message gives "Unknown error N".
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "lib/os/os_error.hpp"

namespace {

TEST(OsErrorText, IsTheSystemsOneLineMessageThenTheCode) {
    for (int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND}) {
        const std::string text = lib::os::error_text(code);
        const std::string suffix = " (os error " + std::to_string(code) + ")";
        ASSERT_GT(text.size(), suffix.size()) << text;
        EXPECT_TRUE(text.ends_with(suffix)) << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "the system's line break is cut: " << text;
        EXPECT_NE(text[text.size() - suffix.size() - 1], ' ') << text;
    }
}

TEST(OsErrorText, NamesTheCodeWhenTheSystemHasNoMessage) {
    // 0x2000FFFF is 536936447 in decimal, the number both parts of the text show.
    EXPECT_EQ(lib::os::error_text(0x2000FFFF), "Unknown error 536936447 (os error 536936447)");
}

}  // namespace
