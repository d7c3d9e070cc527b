#pragma once

#include <string>
#include <vector>

#include "shell/process_args.hpp"

namespace shell::win32 {

// Splits a command line as the system's CommandLineToArgvW does and makes every argument UTF-8, an unpaired
// surrogate turning into U+FFFD. process_args() is this of GetCommandLineW().
std::vector<std::string> args_from_command_line(const wchar_t* command_line);

}  // namespace shell::win32
