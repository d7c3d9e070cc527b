#include "lib/text/glob.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// A pattern and, after a NUL byte, a text. Matching takes time linear in the text: every token and set range
// takes at least one byte of the pattern, so the work per byte of text is at most the pattern's length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [pattern, text] = fuzz::split(fuzz::text(data, size));
    const auto glob = lib::glob::compile(pattern);
    if (!glob) return 0;
    std::size_t work = 0;
    (void)glob->matches(text, &work);
    fuzz::check(work <= text.size() * pattern.size(), "matching works at most pattern length per text byte");
    return 0;
}
