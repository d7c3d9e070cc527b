/*
 * Implements a byte-level subset of ECMAScript regular expressions that answers whether a pattern
 * matches anywhere in a string. Parser reads the pattern by recursive descent into a tree of Node
 * entries kept in one vector and linked by index, turns non-ASCII code points into their UTF-8
 * byte sequences, and refuses syntax it does not handle. RegexCompiler then writes the tree as a
 * Thompson program of Set, Split, Jump, assertion and Match instructions into a Regex, and
 * Regex::test simulates that program over the input byte by byte, holding each state at most once
 * per position. No captures are recorded.
 */
#include "lib/url_pattern/url_pattern_regex.hpp"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "lib/text/utf8.hpp"

namespace lib::url_pattern {

namespace {

using ByteSet = Regex::ByteSet;
using Op = Regex::Op;

// Marks a Repeat with no upper bound; count saturates far below it, so a written count never
// reaches it.
constexpr std::uint32_t unbounded = std::numeric_limits<std::uint32_t>::max();
// Groups nest at most this deep, which bounds the recursion of the parser and the compiler.
constexpr int max_nesting = 64;

// Byte b lives in word b >> 6 at bit b & 63; byte 0x41 is word 1, bit 1.
void add_byte(ByteSet& set, unsigned byte) { set[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
void add_range(ByteSet& set, unsigned low, unsigned high) {
    for (unsigned b = low; b <= high; ++b) add_byte(set, b);
}
bool has_byte(const ByteSet& set, unsigned byte) { return (set[byte >> 6] >> (byte & 63)) & 1; }
// Inverts every bit, so a complement also takes in every byte from 0x80 up.
ByteSet complement(ByteSet set) {
    for (auto& word : set) word = ~word;
    return set;
}
void unite(ByteSet& set, const ByteSet& other) {
    for (std::size_t i = 0; i < set.size(); ++i) set[i] |= other[i];
}
ByteSet single(unsigned byte) {
    ByteSet set{};
    add_byte(set, byte);
    return set;
}

// ASCII letters, digits and underscore only; used for group names and word boundaries.
bool is_word_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool is_syntax_character(char c) { return std::string_view("^$\\.*+?()[]{}|").find(c) != std::string_view::npos; }

// The class escapes \d \D \s \S \w \W over ASCII; their complements take in every other byte.
std::optional<ByteSet> class_escape(char letter) {
    // \s covers only 0x09 through 0x0D and the space.
    ByteSet set{};
    switch (letter) {
        case 'd':
        case 'D':
            add_range(set, '0', '9');
            break;
        case 's':
        case 'S':
            add_range(set, 0x09, 0x0D);
            add_byte(set, ' ');
            break;
        case 'w':
        case 'W':
            add_range(set, 'a', 'z');
            add_range(set, 'A', 'Z');
            add_range(set, '0', '9');
            add_byte(set, '_');
            break;
        default:
            return std::nullopt;
    }
    return letter >= 'A' && letter <= 'Z' ? complement(set) : set;
}

// Children hold indexes into Parser::nodes: Concat and Alternation use them in order, Repeat uses
// its one child with min and max, Set uses set and Assertion uses assertion.
struct Node {
    enum class Kind { Empty, Set, Concat, Alternation, Repeat, Assertion };
    Kind kind = Kind::Empty;
    ByteSet set{};
    std::vector<std::size_t> children;
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    Op assertion = Op::LineBegin;
};

// One character of a pattern or a class: a code point, or a whole set for a class escape.
struct Atom {
    std::uint32_t code_point = 0;
    std::optional<ByteSet> set;
};

Atom character(std::uint32_t code_point) { return Atom{code_point, std::nullopt}; }

// Recursive descent from disjunction to alternative to term, with group recursing back into
// disjunction; each step returns the index of the node it added.
class Parser {
public:
    explicit Parser(std::string_view pattern) : pattern_(pattern) {}

    // Once an error is recorded the descent stops early; text left over without an error can only
    // be ')', since alternative stops at '|' or ')' and disjunction consumes each '|'.
    std::optional<std::size_t> parse() {
        const std::size_t root = disjunction();
        if (!error_.empty()) return std::nullopt;
        if (pos_ < pattern_.size()) {
            fail("unmatched ')'");
            return std::nullopt;
        }
        return root;
    }

    const std::string& error() const { return error_; }
    std::vector<Node> nodes;

private:
    // Keeps only the first message and returns a dummy index 0; callers check error_ before using
    // an index.
    std::size_t fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return 0;
    }
    bool at_end() const { return pos_ >= pattern_.size(); }
    // Returns '\0' past the end, so lookahead never reads out of range; at_end tells a real NUL in
    // the pattern apart.
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < pattern_.size() ? pattern_[pos_ + ahead] : '\0'; }
    bool starts_with(std::string_view text) const { return pattern_.substr(pos_).starts_with(text); }

    std::size_t add(Node node) {
        nodes.push_back(std::move(node));
        return nodes.size() - 1;
    }
    std::size_t add_set(const ByteSet& set) {
        Node node;
        node.kind = Node::Kind::Set;
        node.set = set;
        return add(std::move(node));
    }
    // A code point outside a class: its UTF-8 bytes in a row.
    std::size_t add_code_point(std::uint32_t cp) {
        if (cp < 0x80) return add_set(single(cp));
        // A lone surrogate cannot occur in UTF-8 input, so it matches nothing.
        if (cp >= 0xD800 && cp <= 0xDFFF) return add_set(ByteSet{});
        Node concat;
        concat.kind = Node::Kind::Concat;
        std::string bytes;
        lib::text::append_utf8(bytes, cp);
        // The byte nodes are added before the Concat, so here the children get lower indexes than
        // their parent.
        for (const char byte : bytes) concat.children.push_back(add_set(single(static_cast<unsigned char>(byte))));
        return add(std::move(concat));
    }

    std::size_t disjunction() {
        // An empty alternative, as in "a|", gives a Concat with no children, which emits nothing
        // and so matches the empty string.
        std::vector<std::size_t> alternatives{alternative()};
        while (error_.empty() && peek() == '|') {
            ++pos_;
            alternatives.push_back(alternative());
        }
        if (alternatives.size() == 1) return alternatives.front();
        Node node;
        node.kind = Node::Kind::Alternation;
        node.children = std::move(alternatives);
        return add(std::move(node));
    }

    std::size_t alternative() {
        Node node;
        node.kind = Node::Kind::Concat;
        while (error_.empty() && !at_end() && peek() != '|' && peek() != ')') node.children.push_back(term());
        return add(std::move(node));
    }

    std::size_t assertion(Op op, std::size_t length) {
        pos_ += length;
        // Quantifying an assertion, as in "^*", is refused.
        if (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{') return fail("nothing to repeat");
        Node node;
        node.kind = Node::Kind::Assertion;
        node.assertion = op;
        return add(std::move(node));
    }

    std::size_t term() {
        const char c = peek();
        if (c == '^') return assertion(Op::LineBegin, 1);
        if (c == '$') return assertion(Op::LineEnd, 1);
        if (starts_with("\\b")) return assertion(Op::WordBoundary, 2);
        if (starts_with("\\B")) return assertion(Op::NotWordBoundary, 2);
        std::size_t atom_node = 0;
        if (c == '(') {
            atom_node = group();
        } else if (c == '.') {
            ++pos_;
            ByteSet set = complement(ByteSet{});
            // Every byte but \n and \r, non-ASCII bytes included, so '.' steps over one byte, not
            // one UTF-8 code point.
            set[0] &= ~((std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r'));
            atom_node = add_set(set);
        } else if (c == '[') {
            atom_node = character_class();
        } else if (c == '*' || c == '+' || c == '?' || c == '{') {
            return fail("nothing to repeat");
        } else if (c == ']' || c == '}') {
            return fail(std::string("lone '") + c + "'");
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            return fail("non-ASCII character");
        } else if (c == '\\') {
            ++pos_;
            const std::optional<Atom> escaped = escape(false);
            if (!escaped) return 0;
            // Class escapes give a set directly; other escapes give a code point, which may need
            // several bytes.
            atom_node = escaped->set ? add_set(*escaped->set) : add_code_point(escaped->code_point);
        } else {
            ++pos_;
            atom_node = add_set(single(static_cast<unsigned char>(c)));
        }
        if (!error_.empty()) return 0;
        // Every atom, groups included, may carry one quantifier.
        return quantifier(atom_node);
    }

    std::size_t group() {
        // Lookarounds are tested before "(?<", which would otherwise take "(?<=" and "(?<!" as the
        // start of a named group.
        if (starts_with("(?=") || starts_with("(?!") || starts_with("(?<=") || starts_with("(?<!")) {
            return fail("lookaround is not supported");
        }
        if (starts_with("(?:")) {
            pos_ += 3;
        } else if (starts_with("(?<")) {
            pos_ += 3;
            const std::size_t start = pos_;
            while (!at_end() && (is_word_byte(peek()) || peek() == '$')) ++pos_;
            // A name is one or more word bytes or '$', not starting with a digit and closed by
            // '>'; it is checked and then dropped, since no captures are recorded.
            if (pos_ == start || is_digit(pattern_[start]) || peek() != '>') return fail("invalid group name");
            ++pos_;
        } else if (starts_with("(?")) {
            return fail("unsupported group");
        } else {
            ++pos_;
        }
        // depth_ is lowered again on return, so only nesting, not the number of sibling groups,
        // counts toward the limit.
        if (++depth_ > max_nesting) return fail("groups nested too deeply");
        const std::size_t inner = disjunction();
        --depth_;
        if (!error_.empty()) return 0;
        if (peek() != ')') return fail("unterminated group");
        ++pos_;
        // A group leaves no node of its own: it returns its inner node.
        return inner;
    }

    // Reads a decimal count; large values saturate and are refused later by the size limit.
    std::optional<std::uint32_t> count() {
        if (!is_digit(peek())) return std::nullopt;
        std::uint32_t value = 0;
        while (is_digit(peek())) {
            // Once value passes 100000 further digits are ignored, so a count is at most 1000009.
            value = value > 100000 ? value : value * 10 + static_cast<std::uint32_t>(peek() - '0');
            ++pos_;
        }
        return value;
    }

    std::size_t quantifier(std::size_t atom_node) {
        std::uint32_t min = 0;
        std::uint32_t max = 0;
        const char c = peek();
        // "a{3}" gives min = max = 3, "a{2,}" gives min 2 with no bound, and "a{,3}" fails because
        // no low count is read.
        if (c == '*') {
            max = unbounded;
            ++pos_;
        } else if (c == '+') {
            min = 1;
            max = unbounded;
            ++pos_;
        } else if (c == '?') {
            max = 1;
            ++pos_;
        } else if (c == '{') {
            ++pos_;
            const std::optional<std::uint32_t> low = count();
            if (!low) return fail("incomplete quantifier");
            min = max = *low;
            if (peek() == ',') {
                ++pos_;
                const std::optional<std::uint32_t> high = count();
                max = high ? *high : unbounded;
            }
            if (peek() != '}') return fail("incomplete quantifier");
            ++pos_;
            if (min > max) return fail("numbers out of order in quantifier");
        } else {
            return atom_node;
        }
        if (peek() == '?') ++pos_;  // Lazy and greedy accept the same inputs.
        // A second quantifier, as in "a**", is refused.
        if (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{') return fail("nothing to repeat");
        Node node;
        node.kind = Node::Kind::Repeat;
        node.children = {atom_node};
        node.min = min;
        node.max = max;
        return add(std::move(node));
    }

    // Reads exactly count hex digits; a non-hex character before that gives nullopt.
    std::optional<std::uint32_t> hex_digits(std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int digit = hex_value(peek());
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
            ++pos_;
        }
        return value;
    }

    std::optional<std::uint32_t> unicode_escape() {
        if (peek() == '{') {
            ++pos_;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            while (hex_value(peek()) >= 0) {
                value = value * 16 + static_cast<std::uint32_t>(hex_value(peek()));
                ++pos_;
                if (++digits > 8 || value > 0x10FFFF) return std::nullopt;
            }
            if (digits == 0 || peek() != '}') return std::nullopt;
            ++pos_;
            return value;
        }
        const std::optional<std::uint32_t> unit = hex_digits(4);
        if (!unit) return std::nullopt;
        // A surrogate pair written as two escapes stands for one code point.
        if (*unit >= 0xD800 && *unit <= 0xDBFF && starts_with("\\u")) {
            const std::size_t saved = pos_;
            pos_ += 2;
            const std::optional<std::uint32_t> low = hex_digits(4);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
            // Without a trail surrogate the position is restored and the lead surrogate is
            // returned alone, which add_code_point turns into an empty set.
            pos_ = saved;
        }
        return unit;
    }

    // The escape after a backslash (already consumed). Inside a class a few more characters may be escaped.
    std::optional<Atom> escape(bool in_class) {
        if (at_end()) {
            fail("\\ at end of pattern");
            return std::nullopt;
        }
        const char c = peek();
        ++pos_;
        // Class escapes are tried first, so \d, \s, \w and their capitals never reach the switch.
        if (const std::optional<ByteSet> set = class_escape(c)) return Atom{0, set};
        switch (c) {
            case 'f':
                return character(0x0C);
            case 'n':
                return character(0x0A);
            case 'r':
                return character(0x0D);
            case 't':
                return character(0x09);
            case 'v':
                return character(0x0B);
            case 'c': {
                const char letter = peek();
                if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) break;
                ++pos_;
                // letter % 32 treats both cases alike: 'J' (74) and 'j' (106) both give 10.
                return character(static_cast<std::uint32_t>(letter % 32));
            }
            case '0':
                // \0 followed by another digit is refused as an invalid escape.
                if (is_digit(peek())) break;
                return character(0);
            case 'x':
                if (const std::optional<std::uint32_t> value = hex_digits(2)) return character(*value);
                break;
            case 'u':
                if (const std::optional<std::uint32_t> value = unicode_escape()) return character(*value);
                break;
            case 'p':
            case 'P':
                fail("property escapes are not supported");
                return std::nullopt;
            case 'k':
                fail("back references are not supported");
                return std::nullopt;
            default:
                if (c >= '1' && c <= '9') {
                    fail("back references are not supported");
                    return std::nullopt;
                }
                // Identity escapes are allowed only for syntax characters and '/'; inside a class
                // a few more punctuators are allowed, and \b stands for backspace 0x08.
                if (is_syntax_character(c) || c == '/') return character(static_cast<unsigned char>(c));
                if (in_class && c == 'b') return character(0x08);
                if (in_class && c == 'q') {
                    fail("string literals in a class are not supported");
                    return std::nullopt;
                }
                if (in_class && std::string_view("&-!#%,:;<=>@`~").find(c) != std::string_view::npos) {
                    return character(static_cast<unsigned char>(c));
                }
                break;
        }
        fail("invalid escape");
        return std::nullopt;
    }

    // One operand of a class: a character or a class escape.
    std::optional<Atom> class_operand() {
        // The reserved two-character forms get their own messages before the single-character
        // checks.
        const char c = peek();
        if (at_end()) {
            fail("unterminated character class");
            return std::nullopt;
        }
        if (c == '[') {
            fail("nested classes are not supported");
            return std::nullopt;
        }
        if (c == '&' && peek(1) == '&') {
            fail("class intersection is not supported");
            return std::nullopt;
        }
        if (c == '-' && peek(1) == '-') {
            fail("class subtraction is not supported");
            return std::nullopt;
        }
        if (c == peek(1) && std::string_view("!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos) {
            fail("reserved double punctuator in a class");
            return std::nullopt;
        }
        // A '-' that starts a range never gets here, because character_class consumes it first;
        // every other bare '-' is refused.
        if (std::string_view("(){}/-|").find(c) != std::string_view::npos) {
            fail(std::string("'") + c + "' must be escaped in a class");
            return std::nullopt;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            fail("non-ASCII character");
            return std::nullopt;
        }
        ++pos_;
        if (c == '\\') return escape(true);
        return character(static_cast<unsigned char>(c));
    }

    std::size_t character_class() {
        ++pos_;
        // A '^' right after '[' negates the whole class.
        const bool negated = peek() == '^';
        if (negated) ++pos_;
        ByteSet set{};
        // The loop also runs at the end of input, so that class_operand reports the unterminated
        // class.
        while (at_end() || peek() != ']') {
            const std::optional<Atom> low = class_operand();
            if (!low) return 0;
            if (low->set) {
                unite(set, *low->set);
                continue;
            }
            std::uint32_t high = low->code_point;
            // '-' starts a range unless it is doubled; "[a-]" fails because that '-' would have to
            // be escaped.
            if (peek() == '-' && peek(1) != '-') {
                ++pos_;
                if (peek() == ']') return fail("'-' must be escaped in a class");
                const std::optional<Atom> end = class_operand();
                if (!end) return 0;
                // A class escape cannot start a range either: the '-' after it reaches
                // class_operand and is refused.
                if (end->set) return fail("a class escape cannot end a range");
                high = end->code_point;
                if (high < low->code_point) return fail("range out of order in character class");
            }
            if (high >= 0x80) return fail("non-ASCII characters in a class are not supported");
            add_range(set, low->code_point, high);
        }
        ++pos_;
        // "[]" matches no byte and "[^]" any byte; a negated class also takes in every byte from
        // 0x80 up, so it matches one byte of a multi-byte character.
        return add_set(negated ? complement(set) : set);
    }

    std::string_view pattern_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::string error_;
};

}  // namespace

// Turns the parsed tree into a Thompson program; every emit stops once the program grows past its limit, or
// once the tree, with every count expanded, has more nodes than a program could use. The second bound is what
// stops counted groups that emit nothing, such as "(?:(?:){99999}){99999}", whose counts would otherwise
// multiply without the program growing.
class RegexCompiler {
public:
    RegexCompiler(const std::vector<Node>& nodes, Regex& regex) : nodes_(nodes), regex_(regex) {}

    // Counts every node visited, including each copy made by a Repeat, against max_expanded_size;
    // each Set node adds its own sets_ entry, which the instruction's x indexes.
    bool emit(std::size_t index) {
        if (++expanded_ > max_expanded_size) return false;
        const Node& node = nodes_[index];
        switch (node.kind) {
            case Node::Kind::Empty:
                return true;
            case Node::Kind::Set:
                regex_.sets_.push_back(node.set);
                return push({Op::Set, static_cast<std::uint32_t>(regex_.sets_.size() - 1)});
            case Node::Kind::Assertion:
                return push({node.assertion});
            case Node::Kind::Concat:
                for (const std::size_t child : node.children) {
                    if (!emit(child)) return false;
                }
                return true;
            case Node::Kind::Alternation:
                return alternation(node);
            case Node::Kind::Repeat:
                return repeat(node);
        }
        return false;
    }

private:
    std::uint32_t here() const { return static_cast<std::uint32_t>(regex_.program_.size()); }
    // Refuses to grow past max_program_size; every caller turns false into failure.
    bool push(Regex::Instruction instruction) {
        if (regex_.program_.size() >= Regex::max_program_size) return false;
        regex_.program_.push_back(instruction);
        return true;
    }

    // Layout for a|b|c: a split choosing a or the next split, a, a jump to the end; a split
    // choosing b or c, b, a jump to the end; then c. Each split's y and each jump's x are filled
    // in once the target is known.
    bool alternation(const Node& node) {
        std::vector<std::uint32_t> jumps;
        for (std::size_t i = 0; i + 1 < node.children.size(); ++i) {
            const std::uint32_t split = here();
            if (!push({Op::Split, split + 1}) || !emit(node.children[i])) return false;
            jumps.push_back(here());
            if (!push({Op::Jump})) return false;
            regex_.program_[split].y = here();
        }
        if (!emit(node.children.back())) return false;
        for (const std::uint32_t jump : jumps) regex_.program_[jump].x = here();
        return true;
    }

    // With no bound, "a{2,}" becomes a, then a loop of a followed by a split back to that a or on;
    // min 0 puts the split first so the loop may run zero times.
    bool repeat(const Node& node) {
        const std::size_t child = node.children.front();
        if (node.max == unbounded) {
            for (std::uint32_t i = 1; i < node.min; ++i) {
                if (!emit(child)) return false;
            }
            const std::uint32_t loop = here();
            if (node.min == 0) {
                // Split to the body or the exit, body, jump back to the split; the split's y is
                // then set to the exit.
                if (!push({Op::Split, loop + 1}) || !emit(child) || !push({Op::Jump, loop})) return false;
                regex_.program_[loop].y = here();
                return true;
            }
            if (!emit(child)) return false;
            return push({Op::Split, loop, here() + 1});
        }
        // Bounded counts: min plain copies, then max - min copies each behind a split that skips
        // straight to the end, so "a{1,3}" becomes a, split, a, split, a.
        for (std::uint32_t i = 0; i < node.min; ++i) {
            if (!emit(child)) return false;
        }
        std::vector<std::uint32_t> splits;
        for (std::uint32_t i = node.min; i < node.max; ++i) {
            splits.push_back(here());
            if (!push({Op::Split, here() + 1}) || !emit(child)) return false;
        }
        for (const std::uint32_t split : splits) regex_.program_[split].y = here();
        return true;
    }

    // Groups nest at most max_nesting deep, so a tree whose leaves each emit an instruction and that fits the
    // program stays below this.
    static constexpr std::size_t max_expanded_size = Regex::max_program_size * max_nesting;

    const std::vector<Node>& nodes_;
    Regex& regex_;
    std::size_t expanded_ = 0;
};

lib::Result<Regex> Regex::compile(std::string_view pattern) {
    Parser parser(pattern);
    const std::optional<std::size_t> root = parser.parse();
    if (!root) return lib::fail("invalid regular expression /" + std::string(pattern) + "/: " + parser.error());
    Regex regex;
    RegexCompiler compiler(parser.nodes, regex);
    // The size check leaves room for the Match instruction appended next.
    if (!compiler.emit(*root) || regex.program_.size() >= max_program_size) {
        return lib::fail("regular expression /" + std::string(pattern) + "/ is too large");
    }
    regex.program_.push_back({Op::Match});
    return regex;
}

// current holds the Set instructions waiting for the byte at pos, next those waiting for the
// following byte.
bool Regex::test(std::string_view input) const {
    const std::size_t size = program_.size();
    std::vector<std::uint32_t> current;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> stack;
    current.reserve(size);
    next.reserve(size);
    // The position at which each instruction last joined a list, so that no state is added twice per step.
    std::vector<std::size_t> seen(size, std::numeric_limits<std::size_t>::max());
    const auto word_at = [&](std::size_t pos) {
        return pos < input.size() && is_word_byte(static_cast<unsigned char>(input[pos]));
    };
    // Follows the empty moves from `start` at `pos`, collecting the states that wait for a byte; true when
    // the match state is reached.
    const auto add = [&](std::vector<std::uint32_t>& list, std::uint32_t start, std::size_t pos) {
        stack.assign(1, start);
        while (!stack.empty()) {
            const std::uint32_t pc = stack.back();
            stack.pop_back();
            // The shared seen also stops cycles of empty moves, such as those from "(?:)*", from
            // looping forever.
            if (seen[pc] == pos) continue;
            seen[pc] = pos;
            const Instruction& instruction = program_[pc];
            switch (instruction.op) {
                case Op::Match:
                    return true;
                case Op::Set:
                    list.push_back(pc);
                    break;
                case Op::Jump:
                    stack.push_back(instruction.x);
                    break;
                case Op::Split:
                    stack.push_back(instruction.y);
                    // x is pushed last so it is explored first; the order does not change the
                    // answer.
                    stack.push_back(instruction.x);
                    break;
                case Op::LineBegin:
                    if (pos == 0) stack.push_back(pc + 1);
                    break;
                case Op::LineEnd:
                    if (pos == input.size()) stack.push_back(pc + 1);
                    break;
                case Op::WordBoundary:
                case Op::NotWordBoundary: {
                    // The positions before the start and past the end count as non-word.
                    const bool boundary = (pos > 0 && word_at(pos - 1)) != word_at(pos);
                    if (boundary == (instruction.op == Op::WordBoundary)) stack.push_back(pc + 1);
                    break;
                }
            }
        }
        return false;
    };
    // States carried over were marked with this pos when they joined next, so the fresh attempt
    // started at pos skips them.
    for (std::size_t pos = 0;; ++pos) {
        // A new attempt starts at every position, as a search does.
        if (add(current, 0, pos)) return true;
        // At the end of input there is no byte left to consume, so the search ends here.
        if (pos == input.size()) return false;
        const auto byte = static_cast<unsigned char>(input[pos]);
        next.clear();
        for (const std::uint32_t pc : current) {
            // A state whose set holds the byte moves on to pc + 1 at pos + 1; reaching Match ends
            // the test at once, so the pattern's own ^ and $ decide how much of the input must
            // match.
            if (has_byte(sets_[program_[pc].x], byte) && add(next, pc + 1, pos + 1)) return true;
        }
        current.swap(next);
    }
}

}  // namespace lib::url_pattern
