#pragma once

#include <span>

#include "lib/text/code_point_range.hpp"

namespace lib::url_pattern {

// The non-ASCII code points with the Unicode properties ID_Start and ID_Continue, of which ECMAScript
// identifiers, and so the names of pattern groups, are built (tools/gen_url_pattern_names.py writes them).
std::span<const lib::text::CodePointRange> id_start_code_points();
std::span<const lib::text::CodePointRange> id_continue_code_points();

}  // namespace lib::url_pattern
