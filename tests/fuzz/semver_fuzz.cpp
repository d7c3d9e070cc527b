#include "lib/semver/semver.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// A version and, after a NUL byte, another; a parsed version prints back to a text that parses to it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [first, second] = fuzz::split(fuzz::text(data, size));
    const auto a = lib::semver::parse(first);
    if (!a) return 0;
    const auto again = lib::semver::parse(lib::semver::to_string(*a));
    fuzz::check(again.ok() && *again == *a, "a printed version parses to itself");
    fuzz::check(lib::semver::compare(*a, *a) == 0, "a version equals itself");
    if (const auto b = lib::semver::parse(second)) {
        fuzz::check(lib::semver::compare(*a, *b) == -lib::semver::compare(*b, *a), "comparison is antisymmetric");
    }
    return 0;
}
