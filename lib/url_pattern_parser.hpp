#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

// The pattern-string grammar of the WHATWG URL Pattern standard: its tokenizer, its parser into parts, and
// the generation of a component's regular expression and normalised pattern string from those parts.
namespace lib::url_pattern {

enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End, InvalidChar };

struct Token {
    TokenType type;
    std::size_t index;  // byte offset of the token in the input
    std::string value;
};

// Strict refuses a malformed piece; lenient turns it into an "invalid-char" token (the constructor string
// parser reads leniently, each component is then parsed strictly).
enum class TokenizePolicy { Strict, Lenient };

lib::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

// The standard's "valid name code point": ECMAScript identifier start (first) or part characters.
bool is_valid_name_code_point(char32_t code_point, bool first);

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

// Canonicalises one fixed piece of a component; a failure makes the whole pattern fail.
using EncodingCallback = std::function<lib::Result<std::string>(std::string_view)>;

lib::Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                    const EncodingCallback& encode);

// The ECMAScript regular expression ("^...$") that matches a component.
std::string generate_regular_expression(const std::vector<Part>& parts, const Options& options);

// The normalised pattern string that the parts stand for.
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

}  // namespace lib::url_pattern
