/*
 * Checks args_from_command_line, which splits a wide command line by the system's quoting rules
 * and turns each argument into UTF-8. A surrogate without its partner becomes U+FFFD, bytes EF BF
 * BD. process_args is checked only for starting with this test program's path.
 */
#include "shell/win32/process_args.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ArgsFromCommandLine, SplitsAsTheSystemDoesAndReplacesUnpairedSurrogates) {
    using Args = std::vector<std::string>;
    // Each case pairs a raw command line with the UTF-8 arguments it must yield, plus a reason
    // that is printed on failure.
    const struct {
        const wchar_t* command_line;
        Args expected;
        const char* reason;
    } cases[] = {
        {L"p.exe --server=10.0.0.5 --personal", Args{"p.exe", "--server=10.0.0.5", "--personal"}, "plain arguments"},
        {L"\"C:\\Program Files\\p.exe\" \"a b\" \"\"", Args{"C:\\Program Files\\p.exe", "a b", ""},
         "quotes group and an empty argument stays"},
        {L"p.exe --fijar-clave=\u00F1", Args{"p.exe", "--fijar-clave=\xC3\xB1"}, "non-ASCII"},
        {L"p.exe \xD83D\xDE00", Args{"p.exe", "\xF0\x9F\x98\x80"}, "a surrogate pair is one character"},
        {L"p.exe a\xD800z \xDC00", Args{"p.exe", "a\xEF\xBF\xBDz", "\xEF\xBF\xBD"}, "unpaired surrogates"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::win32::args_from_command_line(c.command_line), c.expected) << c.reason;
}

TEST(ProcessArgs, StartsWithTheProgram) {
    const auto args = shell::process_args();
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args.front().find("unit_tests"), std::string::npos);
}

}  // namespace
