/*
 * Repairs arbitrary bytes to UTF-8 and checks that the output is valid, equals valid input, and
 * stays unchanged when repaired again; then decodes it point by point.
 */
#include "lib/text/utf8.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// Repair gives valid UTF-8, leaves valid text as it is, and changes nothing when run again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const std::string repaired = lib::text::to_valid_utf8(input);
    fuzz::check(lib::text::is_valid_utf8(repaired), "repaired text is valid UTF-8");
    if (lib::text::is_valid_utf8(input)) fuzz::check(repaired == input, "valid text stays as it is");
    fuzz::check(lib::text::to_valid_utf8(repaired) == repaired, "repair changes nothing the second time");
    std::size_t decoded = 0;
    for (std::string_view rest = repaired; !rest.empty();) {
        const auto point = lib::text::decode_first(rest);
        // A zero length would loop forever and an overlong one would overrun, so each step must
        // take between one byte and what remains.
        fuzz::check(point.has_value() && point->length > 0 && point->length <= rest.size(), "valid text decodes");
        decoded += point->length;
        rest.remove_prefix(point->length);
    }
    fuzz::check(decoded == repaired.size(), "decoding takes every byte");
    return 0;
}
