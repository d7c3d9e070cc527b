#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace lib::url_pattern {

// The regular expressions that URL Pattern components compile to, and the user's "(regexp)" groups inside
// them, are ECMAScript patterns with the "v" flag. They are run by this small automaton rather than by
// std::regex, which backtracks recursively (a long URL can overflow the stack) and has no Unicode mode.
//
// A pattern is compiled once into a Thompson automaton and run by keeping the set of live states, so a test
// takes time linear in the input, uses no recursion and never backtracks. Only test() matters to URL
// Pattern, so there are no captures, and greedy and lazy quantifiers behave alike.
//
// Supported: alternation, groups "(...)", "(?:...)" and "(?<name>...)", quantifiers "*", "+", "?", "{n}",
// "{n,}", "{n,m}" (each also lazy), ".", classes with ranges and class escapes, "\d \D \w \W \s \S", the
// character escapes, and the assertions "^", "$", "\b", "\B". Refused with a clear failure: lookaround,
// back references, property escapes, nested classes and set operations, non-ASCII members of a class, flag
// modifiers, and expressions beyond a fixed size.
//
// Matching works on bytes. Canonical URL components are ASCII (percent-encoded, punycode), where bytes and
// code points agree; "." and negated classes step over other bytes one at a time.
class Regex {
public:
    static lib::Result<Regex> compile(std::string_view pattern);

    // The ECMAScript test(): true when the expression matches anywhere in `input`.
    bool test(std::string_view input) const;

    // The most instructions a compiled expression may have, which bounds the time per input byte.
    static constexpr std::size_t max_program_size = 4096;

    enum class Op : std::uint8_t { Set, Split, Jump, LineBegin, LineEnd, WordBoundary, NotWordBoundary, Match };
    struct Instruction {
        Op op;
        std::uint32_t x = 0;  // Set: index into sets_; Split and Jump: the first target
        std::uint32_t y = 0;  // Split: the second target
    };
    using ByteSet = std::array<std::uint64_t, 4>;

private:
    std::vector<Instruction> program_;
    std::vector<ByteSet> sets_;

    friend class RegexCompiler;
};

}  // namespace lib::url_pattern
