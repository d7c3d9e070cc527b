#pragma once

#include <span>

#include "lib/text/code_point_range.hpp"

namespace lib::js {

using lib::text::CodePointRange;

// The code points that a string literal writes as an escape, as sorted, disjoint, inclusive ranges.
std::span<const CodePointRange> escaped_code_points();

}  // namespace lib::js
