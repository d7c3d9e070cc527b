#pragma once

#include <string>
#include <string_view>
#include <vector>

// The URL Pattern standard's part list: what a pattern string parses into, and the regular expression and the
// normalised pattern string that a component gets from it.
namespace lib::url_pattern {

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type;
    std::string value;
    Modifier modifier = Modifier::None;
    std::string name;
    std::string prefix;
    std::string suffix;
};

// The delimiter ends a segment wildcard; the prefix is the one text that a group may take as its prefix.
// Both are one character or empty.
struct Options {
    std::string delimiter;
    std::string prefix;
};

// The regular expression of a segment wildcard: any run of characters but the delimiter.
std::string generate_segment_wildcard_regexp(const Options& options);

// The regular expression of a full wildcard.
inline constexpr std::string_view full_wildcard_regexp_value = ".*";

// The ECMAScript regular expression ("^...$") that matches a component.
std::string generate_regular_expression(const std::vector<Part>& parts, const Options& options);

// The normalised pattern string that the parts stand for.
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

}  // namespace lib::url_pattern
