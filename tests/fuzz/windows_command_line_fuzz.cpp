#include "lib/os/windows_command_line.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// Splitting never makes text: the arguments together are at most as long as the parameters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    std::size_t total = 0;
    for (const std::string& argument : lib::windows::split_command_line(input)) total += argument.size();
    fuzz::check(total <= input.size(), "the arguments are no longer than the parameters");
    return 0;
}
