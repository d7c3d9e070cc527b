#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Splits the NUL-separated argument block of /proc/<pid>/cmdline; every argument becomes valid UTF-8 (an
// ill-formed sequence turns into U+FFFD), the same treatment wherever the arguments are read.
std::vector<std::string> split_command_line(std::string_view block);

// This process's arguments, the program path first, read anew from /proc/self/cmdline.
std::vector<std::string> process_args();

}  // namespace shell
