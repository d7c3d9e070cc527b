/*
 * Turns a Windows command line into arguments as UTF-8 strings, splitting with CommandLineToArgvW
 * and converting each piece with from_wide.
 */
#include "shell/win32/process_args.hpp"

#include <windows.h>
// This builds on windows.h.
#include <shellapi.h>

#include "lib/os/wide_windows.hpp"

namespace shell {

namespace win32 {

std::vector<std::string> args_from_command_line(const wchar_t* command_line) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(command_line, &count);
    // A failed split gives no arguments at all rather than an error.
    if (argv == nullptr) return {};
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(lib::text::from_wide(argv[i]));
    LocalFree(argv);
    return args;
}

}  // namespace win32

std::vector<std::string> process_args() { return win32::args_from_command_line(GetCommandLineW()); }

}  // namespace shell
