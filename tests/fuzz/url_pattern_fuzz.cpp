#include "lib/url_pattern/url_pattern.hpp"
#include "lib/url_pattern/url_pattern_regex.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// A pattern and, after a NUL byte, a URL to test against it; the first text is also tried as a regular
// expression of a "(regexp)" group, tested against the second.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [pattern, url] = fuzz::split(fuzz::text(data, size));
    if (const auto compiled = lib::url_pattern::UrlPattern::parse(pattern)) {
        (void)compiled->test(url);
        (void)compiled->test("https://h.example/a/b?q#f");
    }
    (void)lib::url_pattern::parse_constructor_string(pattern);
    if (const auto regex = lib::url_pattern::Regex::compile(pattern)) (void)regex->test(url);
    return 0;
}
