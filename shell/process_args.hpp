#pragma once

#include <string>
#include <vector>

namespace shell {

// This process's arguments, the program path first, read anew from the system at every call. Every argument
// is valid UTF-8: what the system holds that is no valid text turns into U+FFFD, the same treatment wherever
// the arguments are read. Each platform has its own definition.
std::vector<std::string> process_args();

}  // namespace shell
