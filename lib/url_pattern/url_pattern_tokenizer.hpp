#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

// The tokenizer of the URL Pattern standard's pattern strings.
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

}  // namespace lib::url_pattern
