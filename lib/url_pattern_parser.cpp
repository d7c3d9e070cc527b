/*
 * Turns a URL Pattern string into parts, and turns parts back into a regular expression or a
 * canonical pattern string. parse_pattern_string() tokenizes strictly and hands the tokens to
 * PatternParser. PatternParser groups them into fixed-text parts and group parts that carry a
 * name, prefix, suffix, modifier and regexp, passing all literal text through the caller's
 * encoding callback. Literal text is buffered in pending_fixed_value_ and flushed as one
 * fixed-text part just before any group, so parts keep their order. generate_regular_expression()
 * and generate_pattern_string() then read the parts with the same options the parser used.
 */
#include "lib/url_pattern_parser.hpp"

#include <algorithm>
#include <optional>

#include "lib/utf8.hpp"

namespace lib::url_pattern {

namespace {

// The code point at byte `index` of valid UTF-8 and its length in bytes.
lib::text::CodePoint code_point_at(std::string_view text, std::size_t index) {
    // Valid UTF-8 and an in-range index are required, since the decoded value is dereferenced
    // unchecked; run() validates the input before any call.
    return *lib::text::decode_first(text.substr(index));
}

class Tokenizer {
public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    lib::Result<std::vector<Token>> run() {
        if (!lib::text::is_valid_utf8(input_)) return lib::fail("pattern is not valid UTF-8");
        // Each step adds a token or fails, and every token moves index_ past the current code
        // point, so the loop always advances.
        while (index_ < input_.size()) {
            seek_and_get_next_code_point(index_);
            if (!step()) return lib::fail(error_);
        }
        add_token_with_default_length(TokenType::End, index_, index_);
        return std::move(tokens_);
    }

private:
    void get_next_code_point() {
        const lib::text::CodePoint point = code_point_at(input_, next_index_);
        code_point_ = point.value;
        next_index_ += point.length;
    }
    void seek_and_get_next_code_point(std::size_t index) {
        next_index_ = index;
        get_next_code_point();
    }
    void add_token(TokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length) {
        tokens_.push_back({type, index_, std::string(input_.substr(value_position, value_length))});
        index_ = next_position;
    }
    void add_token_with_default_length(TokenType type, std::size_t next_position, std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }
    void add_token_with_default_position_and_length(TokenType type) {
        add_token_with_default_length(type, next_index_, index_);
    }
    // False when the policy is strict; the failure text then says what and where.
    bool tokenizing_error(std::size_t next_position, std::size_t value_position, const char* what) {
        if (policy_ == TokenizePolicy::Strict) {
            // The offset reported is index_, where the token being read starts, not the position
            // of the offending code point.
            error_ = std::string(what) + " at offset " + std::to_string(index_) + " of \"" + std::string(input_) + "\"";
            return false;
        }
        add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
        return true;
    }

    bool step() {
        switch (code_point_) {
            case '*':
                add_token_with_default_position_and_length(TokenType::Asterisk);
                return true;
            case '+':
            case '?':
                add_token_with_default_position_and_length(TokenType::OtherModifier);
                return true;
            case '\\': {
                if (next_index_ == input_.size()) return tokenizing_error(next_index_, index_, "'\\' at the end");
                const std::size_t escaped_index = next_index_;
                get_next_code_point();
                add_token_with_default_length(TokenType::EscapedChar, next_index_, escaped_index);
                return true;
            }
            case '{':
                add_token_with_default_position_and_length(TokenType::Open);
                return true;
            case '}':
                add_token_with_default_position_and_length(TokenType::Close);
                return true;
            case ':':
                return name();
            case '(':
                return regexp();
            default:
                add_token_with_default_position_and_length(TokenType::Char);
                return true;
        }
    }

    bool name() {
        std::size_t name_position = next_index_;
        const std::size_t name_start = name_position;
        while (name_position < input_.size()) {
            seek_and_get_next_code_point(name_position);
            // Only the first code point uses identifier-start rules, so ":a1" names "a1" but ":1"
            // has no name.
            if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
            name_position = next_index_;
        }
        if (name_position <= name_start) return tokenizing_error(name_start, index_, "missing group name");
        add_token_with_default_length(TokenType::Name, name_position, name_start);
        return true;
    }

    bool regexp() {
        int depth = 1;
        std::size_t regexp_position = next_index_;
        const std::size_t regexp_start = regexp_position;
        const char* error = nullptr;
        while (regexp_position < input_.size()) {
            seek_and_get_next_code_point(regexp_position);
            if (code_point_ >= 0x80) {
                error = "non-ASCII character in a regular expression group";
                break;
            }
            if (regexp_position == regexp_start && code_point_ == '?') {
                error = "regular expression group starts with '?'";
                break;
            }
            if (code_point_ == '\\') {
                if (regexp_position + 1 == input_.size()) {
                    error = "'\\' at the end of a regular expression group";
                    break;
                }
                get_next_code_point();
                if (code_point_ >= 0x80) {
                    error = "non-ASCII character in a regular expression group";
                    break;
                }
                regexp_position = next_index_;
                continue;
            }
            // Escapes were consumed whole above, so only an unescaped ')' lowers depth; the loop
            // stops at the ')' that matches the caller's '('.
            if (code_point_ == ')') {
                if (--depth == 0) {
                    regexp_position = next_index_;
                    break;
                }
            } else if (code_point_ == '(') {
                ++depth;
                if (regexp_position + 1 == input_.size()) {
                    error = "unclosed regular expression group";
                    break;
                }
                // The code point after a nested '(' is only peeked. Unless it is '?', the group
                // would capture, so the scan fails; otherwise next_index_ is rewound and the '?'
                // is read as ordinary text.
                const std::size_t temporary_position = next_index_;
                get_next_code_point();
                if (code_point_ != '?') {
                    error = "capturing group inside a regular expression group";
                    break;
                }
                next_index_ = temporary_position;
            }
            regexp_position = next_index_;
        }
        if (error != nullptr) return tokenizing_error(regexp_start, index_, error);
        if (depth != 0) return tokenizing_error(regexp_start, index_, "unclosed regular expression group");
        // Example: "(a+)" at offset 0 has start 1 and a position of 4 after the ')', so the length
        // is 4 - 1 - 1 = 2 and the value is "a+".
        const std::size_t regexp_length = regexp_position - regexp_start - 1;
        if (regexp_length == 0) return tokenizing_error(regexp_start, index_, "empty regular expression group");
        add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
        return true;
    }

    std::string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
    std::string error_;
};

std::string escape(std::string_view input, std::string_view specials) {
    std::string result;
    for (const char c : input) {
        // Puts a backslash before each byte found in specials; all specials are ASCII, so the
        // bytes of multi-byte UTF-8 sequences pass through unchanged.
        if (specials.find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

std::string escape_regexp_string(std::string_view input) { return escape(input, ".+*?^${}()[]|/\\"); }

std::string escape_pattern_string(std::string_view input) { return escape(input, "+*?:{}()\\"); }

std::string generate_segment_wildcard_regexp(const Options& options) {
    // Example: the delimiter "/" gives "[^\/]+?", since '/' is among the regexp specials.
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

constexpr std::string_view full_wildcard_regexp_value = ".*";

const char* modifier_string(Modifier modifier) {
    switch (modifier) {
        case Modifier::ZeroOrMore:
            return "*";
        case Modifier::Optional:
            return "?";
        case Modifier::OneOrMore:
            return "+";
        case Modifier::None:
            break;
    }
    // Modifier::None maps to an empty string, so callers can append the result unconditionally.
    return "";
}

class PatternParser {
public:
    PatternParser(const std::vector<Token>& tokens, const Options& options, const EncodingCallback& encode)
        : tokens_(tokens),
          options_(options),
          encode_(encode),
          segment_wildcard_regexp_(generate_segment_wildcard_regexp(options)) {}

    lib::Result<std::vector<Part>> run() {
        while (index_ < tokens_.size()) {
            // Tokens are tried in this order: an optional char that may serve as the prefix, an
            // optional name, then a regexp, or "*" only when there was no name.
            const Token* char_token = try_consume(TokenType::Char);
            const Token* name_token = try_consume(TokenType::Name);
            const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
            if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
                std::string prefix = char_token != nullptr ? char_token->value : "";
                // Only a char equal to options.prefix is kept as the prefix; any other char joins
                // the pending text. With prefix "/", "/:id" gives a group with prefix "/", while
                // "a:id" gives fixed text "a" followed by a group with no prefix.
                if (!prefix.empty() && prefix != options_.prefix) {
                    pending_fixed_value_ += prefix;
                    prefix.clear();
                }
                // The pending text is flushed before the group is added so that it stays ahead of
                // the group in parts_.
                if (lib::Status s = maybe_add_part_from_pending_fixed_value(); !s) return lib::fail(s.error());
                const Token* modifier_token = try_consume_modifier();
                if (lib::Status s = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token); !s) {
                    return lib::fail(s.error());
                }
                continue;
            }
            // A char not followed by a name or regexp is plain text, as is an escaped char; both
            // just extend the pending text.
            const Token* fixed_token = char_token != nullptr ? char_token : try_consume(TokenType::EscapedChar);
            if (fixed_token != nullptr) {
                pending_fixed_value_ += fixed_token->value;
                continue;
            }
            if (try_consume(TokenType::Open) != nullptr) {
                // Inside braces any text may serve as prefix or suffix, not just options.prefix;
                // "{abc}?" ends up as optional fixed text with no group.
                const std::string prefix = consume_text();
                name_token = try_consume(TokenType::Name);
                regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
                const std::string suffix = consume_text();
                if (try_consume(TokenType::Close) == nullptr) return unexpected_token("'}'");
                const Token* modifier_token = try_consume_modifier();
                if (lib::Status s = add_part(prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token);
                    !s) {
                    return lib::fail(s.error());
                }
                continue;
            }
            // No other token may start a part here, so what remains must be the End token, which
            // the tokenizer puts last; consuming it leaves index_ at the end and stops the loop.
            if (lib::Status s = maybe_add_part_from_pending_fixed_value(); !s) return lib::fail(s.error());
            if (try_consume(TokenType::End) == nullptr) return unexpected_token("the end");
        }
        return std::move(parts_);
    }

private:
    const Token* try_consume(TokenType type) {
        if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
        return &tokens_[index_++];
    }
    const Token* try_consume_modifier() {
        const Token* token = try_consume(TokenType::OtherModifier);
        return token != nullptr ? token : try_consume(TokenType::Asterisk);
    }
    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::Regexp);
        // An asterisk right after a name is left for try_consume_modifier(), so ":id*" is a named
        // segment with modifier "*" rather than a name followed by a full wildcard.
        if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::Asterisk);
        return token;
    }
    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::Char);
            if (token == nullptr) token = try_consume(TokenType::EscapedChar);
            if (token == nullptr) break;
            result += token->value;
        }
        return result;
    }
    lib::Failure<std::string> unexpected_token(const char* expected) const {
        // Clamps to the last token, End, which the tokenizer always appends, when index_ has run
        // past the list; End is reported without its empty value.
        const Token& token = tokens_[std::min(index_, tokens_.size() - 1)];
        return lib::fail("expected " + std::string(expected) + " at offset " + std::to_string(token.index) +
                         (token.type == TokenType::End ? std::string() : ", found \"" + token.value + "\""));
    }

    lib::Status maybe_add_part_from_pending_fixed_value() {
        if (pending_fixed_value_.empty()) return {};
        lib::Result<std::string> encoded = encode_(pending_fixed_value_);
        // On an encoding failure the pending text is kept and the error is passed on.
        if (!encoded) return lib::fail(std::move(encoded).error());
        pending_fixed_value_.clear();
        parts_.push_back({PartType::FixedText, std::move(encoded).value(), Modifier::None, {}, {}, {}});
        return {};
    }

    lib::Status add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard_token,
                         const std::string& suffix, const Token* modifier_token) {
        Modifier modifier = Modifier::None;
        if (modifier_token != nullptr) {
            // Any modifier other than "?" or "*" is taken as "+", the only other value an
            // OtherModifier token can carry.
            modifier = modifier_token->value == "?"   ? Modifier::Optional
                       : modifier_token->value == "*" ? Modifier::ZeroOrMore
                                                      : Modifier::OneOrMore;
        }
        // Braces holding only text and no modifier form no group at all: "{abc}" reads the same as
        // "abc".
        if (name_token == nullptr && regexp_or_wildcard_token == nullptr && modifier == Modifier::None) {
            pending_fixed_value_ += prefix;
            return {};
        }
        if (lib::Status s = maybe_add_part_from_pending_fixed_value(); !s) return s;
        if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
            if (prefix.empty()) return {};
            lib::Result<std::string> encoded = encode_(prefix);
            if (!encoded) return lib::fail(std::move(encoded).error());
            parts_.push_back({PartType::FixedText, std::move(encoded).value(), modifier, {}, {}, {}});
            return {};
        }
        std::string regexp_value;
        if (regexp_or_wildcard_token == nullptr) {
            regexp_value = segment_wildcard_regexp_;
        } else if (regexp_or_wildcard_token->type == TokenType::Asterisk) {
            regexp_value = full_wildcard_regexp_value;
        } else {
            regexp_value = regexp_or_wildcard_token->value;
        }
        PartType type = PartType::Regexp;
        // A regexp that spells out a wildcard is stored as that wildcard type with an empty value.
        // With delimiter "/", ":id([^\/]+?)" therefore equals ":id", and "(.*)" equals "*".
        if (regexp_value == segment_wildcard_regexp_) {
            type = PartType::SegmentWildcard;
            regexp_value.clear();
        } else if (regexp_value == full_wildcard_regexp_value) {
            type = PartType::FullWildcard;
            regexp_value.clear();
        }
        std::string name;
        if (name_token != nullptr) {
            name = name_token->value;
        } else {
            // Unnamed groups are numbered 0, 1, 2 in order of appearance;
            // generate_pattern_string() tells these apart from user names by the leading digit.
            name = std::to_string(next_numeric_name_++);
        }
        // Fixed-text parts have empty names and group names are never empty, so only groups can
        // collide.
        const bool duplicate = std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; });
        if (duplicate) return lib::fail("duplicate group name \"" + name + "\"");
        // Prefix and suffix go through the same encoding callback as fixed text, and either
        // failure fails the whole parse.
        lib::Result<std::string> encoded_prefix = encode_(prefix);
        if (!encoded_prefix) return lib::fail(std::move(encoded_prefix).error());
        lib::Result<std::string> encoded_suffix = encode_(suffix);
        if (!encoded_suffix) return lib::fail(std::move(encoded_suffix).error());
        parts_.push_back({type, std::move(regexp_value), modifier, std::move(name), std::move(encoded_prefix).value(),
                          std::move(encoded_suffix).value()});
        return {};
    }

    const std::vector<Token>& tokens_;
    const Options& options_;
    const EncodingCallback& encode_;
    std::string segment_wildcard_regexp_;
    std::vector<Part> parts_;
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    int next_numeric_name_ = 0;
};

// Uses the non-first rule, so a leading digit counts, because the text would continue a name that
// has already begun.
bool starts_with_name_code_point(std::string_view text) {
    const std::optional<lib::text::CodePoint> first = lib::text::decode_first(text);
    return first && is_valid_name_code_point(first->value, false);
}

}  // namespace

lib::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

lib::Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                    const EncodingCallback& encode) {
    lib::Result<std::vector<Token>> tokens = tokenize(input, TokenizePolicy::Strict);
    if (!tokens) return lib::fail(std::move(tokens).error());
    return PatternParser(tokens.value(), options, encode).run();
}

std::string generate_regular_expression(const std::vector<Part>& parts, const Options& options) {
    // Anchored at both ends, so the expression must match a whole component.
    std::string result = "^";
    for (const Part& part : parts) {
        const std::string modifier = modifier_string(part.modifier);
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escape_regexp_string(part.value);
            } else {
                result += "(?:" + escape_regexp_string(part.value) + ")" + modifier;
            }
            continue;
        }
        std::string regexp_value = part.value;
        if (part.type == PartType::SegmentWildcard) {
            regexp_value = generate_segment_wildcard_regexp(options);
        } else if (part.type == PartType::FullWildcard) {
            regexp_value = full_wildcard_regexp_value;
        }
        // Optional keeps a single capture; for "+" and "*" the whole repetition sits inside one
        // capture, so all repeated segments yield one value.
        const bool single = part.modifier == Modifier::None || part.modifier == Modifier::Optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            // Example: a segment wildcard with "+" and no affixes gives "((?:[^\/]+?)+)" for
            // delimiter "/".
            result += single ? "(" + regexp_value + ")" + modifier : "((?:" + regexp_value + ")" + modifier + ")";
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (single) {
            result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + modifier;
            continue;
        }
        // A repeated group with affixes matches a first occurrence, then further ones each
        // preceded by suffix and prefix, all in one capture. With prefix "/", delimiter "/" and
        // "+" this gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))"; "*" appends "?" to make the
        // whole thing optional.
        result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" + regexp_value + "))*)" +
                  suffix + ")";
        if (part.modifier == Modifier::ZeroOrMore) result += "?";
    }
    result += "$";
    return result;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escape_pattern_string(part.value);
            } else {
                result += "{" + escape_pattern_string(part.value) + "}" + modifier_string(part.modifier);
            }
            continue;
        }
        // Names starting with a digit are the automatic numbers given to unnamed groups, and they
        // are not written out.
        const bool custom_name = !(part.name[0] >= '0' && part.name[0] <= '9');
        // Braces are needed whenever the affixes could not be parsed back without them: any
        // suffix, or a prefix other than options.prefix.
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        // A bare named segment would swallow what follows. Text starting with a name code point
        // would lengthen the name, as ":id" then "x" would read ":idx", and a following unnamed
        // group would become this name's regexp.
        if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
            part.modifier == Modifier::None && next != nullptr && next->prefix.empty() && next->suffix.empty()) {
            if (next->type == PartType::FixedText) {
                needs_grouping = starts_with_name_code_point(next->value);
            } else {
                needs_grouping = next->name[0] >= '0' && next->name[0] <= '9';
            }
        }
        // Without braces, a fixed text ending in options.prefix would lend its last characters to
        // this prefix-less part when parsed again.
        if (!needs_grouping && part.prefix.empty() && previous != nullptr && previous->type == PartType::FixedText &&
            !previous->value.empty() && !options.prefix.empty() && previous->value.ends_with(options.prefix)) {
            needs_grouping = true;
        }
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        if (part.type == PartType::Regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::SegmentWildcard && !custom_name) {
            result += "(" + generate_segment_wildcard_regexp(options) + ")";
        } else if (part.type == PartType::FullWildcard) {
            // "*" is written for an unnamed full wildcard only where it cannot be read as the
            // previous part's modifier. After a group without a modifier, as in ":id*", the
            // explicit "(.*)" is written instead.
            if (!custom_name && (previous == nullptr || previous->type == PartType::FixedText ||
                                 previous->modifier != Modifier::None || needs_grouping || !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(" + std::string(full_wildcard_regexp_value) + ")";
            }
        }
        // A backslash before a suffix that starts with a name code point stops those characters
        // from being read as part of the name.
        if (part.type == PartType::SegmentWildcard && custom_name && starts_with_name_code_point(part.suffix)) {
            result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        result += modifier_string(part.modifier);
    }
    return result;
}

}  // namespace lib::url_pattern
