/*
 * Checks that error_text gives the system's message for an errno value, followed by the code in
 * parentheses.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "lib/os/os_error.hpp"

namespace {

TEST(OsErrorText, IsTheSystemMessageThenTheCode) {
    EXPECT_EQ(lib::os::error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(lib::os::error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
