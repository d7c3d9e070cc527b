#include "shell/second_start.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// A message that decodes encodes to one that decodes to the same second start.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto start = shell::decode_second_start(fuzz::text(data, size));
    if (!start) return 0;
    const auto again = shell::decode_second_start(shell::encode_second_start(*start));
    fuzz::check(again.ok(), "an encoded second start decodes");
    fuzz::check(again->args == start->args && again->cwd == start->cwd, "encoding keeps the second start");
    return 0;
}
