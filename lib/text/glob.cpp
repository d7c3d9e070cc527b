#include "lib/text/glob.hpp"

#include "lib/text/utf8.hpp"

namespace lib::glob {

namespace {

// A byte that starts no valid sequence becomes a value above the Unicode range of its own, so it matches only
// itself or a wildcard.
std::u32string decode(std::string_view text) { return lib::text::decode(text, lib::text::IllFormed::KeepBytes); }

bool is_separator(char32_t c) { return c == '/' || c == '\\'; }

}  // namespace

lib::Result<Glob> compile(std::string_view pattern) {
    Glob glob;
    glob.text_ = std::string(pattern);
    const std::u32string chars = decode(pattern);
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = chars[i];
        if (c == '?') {
            glob.tokens_.push_back({Glob::Kind::AnyChar});
            ++i;
        } else if (c == '*') {
            const std::size_t start = i;
            while (i < n && chars[i] == '*') ++i;
            const std::size_t run = i - start;
            if (run > 2) return lib::fail("three or more '*' in a row at character " + std::to_string(start));
            if (run == 1) {
                glob.tokens_.push_back({Glob::Kind::AnySequence});
                continue;
            }
            const bool starts_component = start == 0 || is_separator(chars[start - 1]);
            const bool ends_component = i == n || is_separator(chars[i]);
            if (!starts_component || !ends_component) {
                return lib::fail("'**' is not a whole path component at character " + std::to_string(start));
            }
            // The separator after "**" belongs to it: "**/" stands for no component or any run ending in one.
            if (i < n) ++i;
            if (glob.tokens_.empty() || glob.tokens_.back().kind != Glob::Kind::AnyComponents) {
                glob.tokens_.push_back({Glob::Kind::AnyComponents});
            }
        } else if (c == '[') {
            // The first member may be "]" itself, so the closing bracket is looked for after it.
            const bool negated = i + 1 < n && chars[i + 1] == '!';
            const std::size_t members = i + (negated ? 2 : 1);
            std::size_t close = members + 1;
            while (close < n && chars[close] != ']') ++close;
            if (members >= n || close >= n) {
                return lib::fail("unclosed bracket class at character " + std::to_string(i));
            }
            Glob::Token token{negated ? Glob::Kind::Except : Glob::Kind::Within};
            token.first = glob.ranges_.size();
            for (std::size_t k = members; k < close;) {
                if (k + 2 < close && chars[k + 1] == '-') {
                    glob.ranges_.emplace_back(chars[k], chars[k + 2]);
                    k += 3;
                } else {
                    glob.ranges_.emplace_back(chars[k], chars[k]);
                    ++k;
                }
            }
            token.count = glob.ranges_.size() - token.first;
            glob.tokens_.push_back(token);
            i = close + 1;
        } else {
            Glob::Token token{Glob::Kind::Char};
            token.ch = c;
            glob.tokens_.push_back(token);
            ++i;
        }
    }
    // A final "**" has no component after it to find, so it matches any rest, as "*" does.
    if (!glob.tokens_.empty() && glob.tokens_.back().kind == Glob::Kind::AnyComponents) {
        glob.tokens_.back().kind = Glob::Kind::AnySequence;
    }
    return glob;
}

bool Glob::in_set(const Token& token, char32_t c, std::size_t& steps) const {
    for (std::size_t k = token.first; k < token.first + token.count; ++k) {
        ++steps;
        if (ranges_[k].first <= c && c <= ranges_[k].second) return true;
    }
    return false;
}

// The tokens form a simple automaton, run over the text with a set of live states: state 2*i waits at token
// i, and state 2*i+1 is inside a component that a "**" token is skipping (it may move on only after a
// separator). The only empty moves go forward, so one pass in token order closes the set.
bool Glob::matches(std::string_view text, std::size_t* work) const {
    std::size_t steps = 0;
    const bool matched = run(text, steps);
    if (work) *work += steps;
    return matched;
}

bool Glob::run(std::string_view text, std::size_t& steps) const {
    const std::size_t m = tokens_.size();
    std::vector<char> live(2 * m + 2, 0);
    std::vector<char> next(2 * m + 2, 0);
    const auto close = [&](std::vector<char>& states) {
        for (std::size_t i = 0; i < m; ++i) {
            const Kind kind = tokens_[i].kind;
            if (states[2 * i] && (kind == Kind::AnySequence || kind == Kind::AnyComponents)) states[2 * i + 2] = 1;
        }
    };
    live[0] = 1;
    close(live);
    for (const char32_t c : decode(text)) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        steps += m;
        for (std::size_t i = 0; i < m; ++i) {
            const Token& token = tokens_[i];
            if (live[2 * i + 1]) next[is_separator(c) ? 2 * i : 2 * i + 1] = 1;
            if (!live[2 * i]) continue;
            switch (token.kind) {
                case Kind::Char:
                    if (c == token.ch || (is_separator(c) && is_separator(token.ch))) next[2 * i + 2] = 1;
                    break;
                case Kind::AnyChar:
                    next[2 * i + 2] = 1;
                    break;
                case Kind::AnySequence:
                    next[2 * i] = 1;
                    break;
                case Kind::AnyComponents:
                    next[is_separator(c) ? 2 * i : 2 * i + 1] = 1;
                    break;
                case Kind::Within:
                    if (in_set(token, c, steps)) next[2 * i + 2] = 1;
                    break;
                case Kind::Except:
                    if (!in_set(token, c, steps)) next[2 * i + 2] = 1;
                    break;
            }
        }
        close(next);
        live.swap(next);
        for (const char state : live) any = any || state;
        if (!any) return false;
    }
    return live[2 * m] != 0;
}

}  // namespace lib::glob
