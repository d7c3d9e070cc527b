#pragma once

#include <algorithm>
#include <iterator>
#include <span>

namespace lib::text {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// True when the code point lies in one of the sorted, disjoint, inclusive ranges.
inline bool in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), code_point,
                                        [](char32_t c, const CodePointRange& range) { return c < range.first; });
    return after != ranges.begin() && code_point <= std::prev(after)->last;
}

}  // namespace lib::text
