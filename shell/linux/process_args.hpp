#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/process_args.hpp"

namespace shell {

// Splits the NUL-separated argument block of /proc/<pid>/cmdline; an ill-formed UTF-8 sequence turns into
// U+FFFD.
std::vector<std::string> split_command_line(std::string_view block);

}  // namespace shell
