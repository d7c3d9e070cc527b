/*
 * Turns a pattern string into its list of parts. parse_pattern_string tokenizes the input strictly
 * and hands the tokens to PatternParser, which makes one pass over them. Runs of plain and escaped
 * characters collect in pending_fixed_value_ and are flushed, through the encoding callback, as
 * one FixedText part whenever a group begins or End is reached. Each name, regexp, wildcard or
 * braced group becomes one part carrying its prefix, suffix and modifier. Unnamed groups are
 * numbered from "0" in order, a repeated name fails, and the first encoding failure or unexpected
 * token ends parsing with an error.
 */
#include "lib/url_pattern/url_pattern_parser.hpp"

#include <algorithm>

#include "lib/url_pattern/url_pattern_tokenizer.hpp"

namespace lib::url_pattern {

namespace {

// Holds references to the tokens, options and callback, so it must not outlive them;
// parse_pattern_string uses it only as a temporary within one expression.
class PatternParser {
public:
    PatternParser(const std::vector<Token>& tokens, const Options& options, const EncodingCallback& encode)
        : tokens_(tokens),
          options_(options),
          encode_(encode),
          segment_wildcard_regexp_(generate_segment_wildcard_regexp(options)) {}

    lib::Result<std::vector<Part>> run() {
        while (index_ < tokens_.size()) {
            // A char directly before a name, regexp or wildcard may become that group's prefix; if
            // no group follows, the char is handled as fixed text below.
            const Token* char_token = try_consume(TokenType::Char);
            const Token* name_token = try_consume(TokenType::Name);
            const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
            if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
                std::string prefix = char_token != nullptr ? char_token->value : "";
                // Only the configured prefix may stay with the group: with prefix "/", "/:id"
                // keeps "/" as the prefix of id, while "-:id" moves "-" into the pending fixed
                // text.
                if (!prefix.empty() && prefix != options_.prefix) {
                    pending_fixed_value_ += prefix;
                    prefix.clear();
                }
                // Flushing before adding the group keeps fixed text and groups in input order.
                if (lib::Status s = maybe_add_part_from_pending_fixed_value(); !s) return lib::fail(s.error());
                const Token* modifier_token = try_consume_modifier();
                if (lib::Status s = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token); !s) {
                    return lib::fail(s.error());
                }
                continue;
            }
            const Token* fixed_token = char_token != nullptr ? char_token : try_consume(TokenType::EscapedChar);
            if (fixed_token != nullptr) {
                pending_fixed_value_ += fixed_token->value;
                continue;
            }
            // In a braced group with no name or regexp the two consume_text calls run back to
            // back, so all of its text lands in prefix and suffix stays empty.
            if (try_consume(TokenType::Open) != nullptr) {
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
            // Any other token must be End; pending fixed text is flushed first so it becomes a
            // part.
            if (lib::Status s = maybe_add_part_from_pending_fixed_value(); !s) return lib::fail(s.error());
            if (try_consume(TokenType::End) == nullptr) return unexpected_token("the end");
        }
        return std::move(parts_);
    }

private:
    // Advances only on a match, so a failed attempt leaves the position for the next try.
    const Token* try_consume(TokenType type) {
        if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
        return &tokens_[index_++];
    }
    const Token* try_consume_modifier() {
        const Token* token = try_consume(TokenType::OtherModifier);
        return token != nullptr ? token : try_consume(TokenType::Asterisk);
    }
    // An asterisk counts as a full wildcard only without a name; after a name it is left for
    // try_consume_modifier, so ":id*" is group id with ZeroOrMore.
    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::Regexp);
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
    // Reports the token at the current index, or the last token once the index has run past the
    // end; for End no token text is added.
    lib::Failure<std::string> unexpected_token(const char* expected) const {
        const Token& token = tokens_[std::min(index_, tokens_.size() - 1)];
        return lib::fail("expected " + std::string(expected) + " at offset " + std::to_string(token.index) +
                         (token.type == TokenType::End ? std::string() : ", found \"" + token.value + "\""));
    }

    // On encoding failure the text stays pending and the error is passed up.
    lib::Status maybe_add_part_from_pending_fixed_value() {
        if (pending_fixed_value_.empty()) return {};
        lib::Result<std::string> encoded = encode_(pending_fixed_value_);
        if (!encoded) return lib::fail(std::move(encoded).error());
        pending_fixed_value_.clear();
        parts_.push_back({PartType::FixedText, std::move(encoded).value(), Modifier::None, {}, {}, {}});
        return {};
    }

    lib::Status add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard_token,
                         const std::string& suffix, const Token* modifier_token) {
        // Any modifier text other than "?" or "*" maps to OneOrMore.
        Modifier modifier = Modifier::None;
        if (modifier_token != nullptr) {
            modifier = modifier_token->value == "?"   ? Modifier::Optional
                       : modifier_token->value == "*" ? Modifier::ZeroOrMore
                                                      : Modifier::OneOrMore;
        }
        // A braced group with text only and no modifier, such as "{abc}", just extends the pending
        // fixed text.
        if (name_token == nullptr && regexp_or_wildcard_token == nullptr && modifier == Modifier::None) {
            pending_fixed_value_ += prefix;
            return {};
        }
        if (lib::Status s = maybe_add_part_from_pending_fixed_value(); !s) return s;
        // Text with a modifier, such as "{abc}?", becomes a FixedText part carrying that modifier;
        // an empty "{}?" adds nothing.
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
        // Classification goes by the regexp text, so an explicit regexp equal to the segment
        // wildcard regexp, or "(.*)", becomes a wildcard part with an empty value.
        PartType type = PartType::Regexp;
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
            // The counter advances even when this part then fails.
            name = std::to_string(next_numeric_name_++);
        }
        // Checked against every earlier part, so "/:a/:a" fails on the second a.
        const bool duplicate = std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; });
        if (duplicate) return lib::fail("duplicate group name \"" + name + "\"");
        // Prefix and suffix are encoded even when empty.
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
    // Computed once from the options; add_part both fills in and classifies regexps against it.
    std::string segment_wildcard_regexp_;
    std::vector<Part> parts_;
    // Fixed text collected but not yet emitted as a part.
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    int next_numeric_name_ = 0;
};

}  // namespace

lib::Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                    const EncodingCallback& encode) {
    // A tokenizer error is returned before any parsing starts.
    lib::Result<std::vector<Token>> tokens = tokenize(input, TokenizePolicy::Strict);
    if (!tokens) return lib::fail(std::move(tokens).error());
    return PatternParser(tokens.value(), options, encode).run();
}

}  // namespace lib::url_pattern
