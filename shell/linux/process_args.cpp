/*
 * Reads this process's own argument block from /proc/self/cmdline and splits it at NUL bytes into
 * UTF-8 strings.
 */
#include "shell/linux/process_args.hpp"

#include <fstream>
#include <iterator>

#include "lib/text/utf8.hpp"

namespace shell {

// Each argument ends in a NUL, so "a\0b\0" gives {"a","b"} with no empty last argument. A tail
// without a final NUL is still kept.
std::vector<std::string> split_command_line(std::string_view block) {
    std::vector<std::string> args;
    while (!block.empty()) {
        const auto end = block.find('\0');
        args.push_back(lib::text::to_valid_utf8(block.substr(0, end)));
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return args;
}

std::vector<std::string> process_args() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // An unreadable file gives an empty block and so no arguments.
    const std::string block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return split_command_line(block);
}

}  // namespace shell
