#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "lib/url_pattern/url_pattern_parts.hpp"

// The URL Pattern standard's pattern parser: a component's pattern string, tokenized strictly, into parts.
namespace lib::url_pattern {

// Canonicalises one fixed piece of a component; a failure makes the whole pattern fail.
using EncodingCallback = std::function<lib::Result<std::string>(std::string_view)>;

lib::Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                    const EncodingCallback& encode);

}  // namespace lib::url_pattern
