/*
 * Checks split_command_line against a table of command-line texts and the argument lists the
 * Windows splitting rules give for them.
 */
#include "lib/os/windows_command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    // As a worked case, take the text a, two backslashes, a quote, b, a blank, c and a quote. The
    // two backslashes halve to one and the quote opens quoting, so the blank is kept, and the
    // result is one argument: a, one backslash, then "b c" without quotes.
    struct Case {
        const char* text;
        Args args;
        const char* reason;
    } const cases[] = {
        {"", {}, "nothing"},
        {"  /i  a.msi\t/passive ", {"/i", "a.msi", "/passive"}, "blanks and tabs separate"},
        {"\"C:\\Temp dir\\a.msi\" /passive", {"C:\\Temp dir\\a.msi", "/passive"}, "quotes keep a blank"},
        {"a\\\\b \\c", {"a\\\\b", "\\c"}, "backslashes before other characters stay"},
        {"a\\\\\"b c\"", {"a\\b c"}, "2n backslashes before a quote halve and the quote opens"},
        {"a\\\"b c", {"a\"b", "c"}, "2n+1 backslashes before a quote give a literal quote"},
        {"\"\"", {""}, "an empty quoted argument"},
        {"\"a\"\"b\" c", {"a\"b c"}, "a doubled quote inside quotes is literal and ends the quoting"},
        {"LAUNCHAPPARGS=\"--server=10.0.0.5:8080 --personal\"",
         {"LAUNCHAPPARGS=--server=10.0.0.5:8080 --personal"},
         "the relaunch arguments of an MSI package"},
        {"LAUNCHAPPARGS=\"\"", {"LAUNCHAPPARGS="}, "no relaunch arguments"},
        {"\"\"\"\"", {"\""}, "three quotes in a run make one literal quote"},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::windows::split_command_line(c.text), c.args) << c.reason;
}

}  // namespace
