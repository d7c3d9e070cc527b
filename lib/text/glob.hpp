#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.hpp"

// Glob patterns matched against a whole text: "?" one character, "*" any run, "**" any run of path
// components (a whole component only), "[...]" a set with ranges, "[!...]" its complement. "/" and "\" in a
// pattern each match either; letter case is significant and wildcards treat separators like any character.
namespace lib::glob {

class Glob {
public:
    // True when the whole of `text` (UTF-8) matches. Runs in time linear in the text, without recursion.
    bool matches(std::string_view text) const { return matches(text, nullptr); }
    // The same, adding to `work` one step per token looked at and per set range compared, so that a test can
    // check the bound: at most (code points of the text) * (tokens + set ranges) steps.
    bool matches(std::string_view text, std::size_t* work) const;

    // The text the pattern was compiled from.
    const std::string& text() const { return text_; }

private:
    friend lib::Result<Glob> compile(std::string_view pattern);

    enum class Kind { Char, AnyChar, AnySequence, AnyComponents, Within, Except };
    struct Token {
        Kind kind;
        char32_t ch = 0;        // for Char
        std::size_t first = 0;  // for Within and Except: the slice of ranges_
        std::size_t count = 0;
    };

    bool run(std::string_view text, std::size_t& steps) const;
    bool in_set(const Token& token, char32_t c, std::size_t& steps) const;

    std::string text_;
    std::vector<Token> tokens_;
    std::vector<std::pair<char32_t, char32_t>> ranges_;
};

// Compiles a pattern once. Fails on an unclosed bracket class, three or more "*" in a row, or "**" that is not
// a whole path component; the failure text says which and where.
lib::Result<Glob> compile(std::string_view pattern);

}  // namespace lib::glob
