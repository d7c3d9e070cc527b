#pragma once

#include <span>

namespace lib::js {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The code points that a string literal writes as an escape, as sorted, disjoint, inclusive ranges.
std::span<const CodePointRange> escaped_code_points();

}  // namespace lib::js
