/*
 * Checks that shell::split_command_line turns a block of NUL-terminated arguments into strings,
 * and that shell::process_args begins with the running program.
 */
#include "shell/linux/process_args.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SplitCommandLine, KeepsEmptyArgumentsAndRepairsBadUtf8) {
    using Args = std::vector<std::string>;
    // The blocks are built with explicit lengths, because a plain literal would end at its first
    // embedded NUL.
    const struct {
        std::string block;
        Args expected;
        const char* reason;
    } cases[] = {
        {std::string("/bin/p\0--personal\0", 18), Args{"/bin/p", "--personal"}, "the usual trailing NUL"},
        {std::string("/bin/p\0\0x\0", 10), Args{"/bin/p", "", "x"}, "an empty argument stays"},
        {std::string("/bin/p\0a\xff\0", 10), Args{"/bin/p", "a\xEF\xBF\xBD"}, "invalid UTF-8 becomes U+FFFD"},
        {"", Args{}, "an empty block"},
    };
    // An empty argument between two NULs is kept, and a bad byte becomes the three-byte UTF-8
    // encoding of U+FFFD.
    for (const auto& c : cases) EXPECT_EQ(shell::split_command_line(c.block), c.expected) << c.reason;
}

TEST(ProcessArgs, StartsWithTheProgram) {
    const auto args = shell::process_args();
    ASSERT_FALSE(args.empty());
    // The test binary's own path contains "unit_tests".
    EXPECT_NE(args.front().find("unit_tests"), std::string::npos);
}

}  // namespace
