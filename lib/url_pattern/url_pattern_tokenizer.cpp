/*
 * Splits a URL Pattern string into tokens with their byte offsets, after checking that the string
 * is valid UTF-8. run() walks the input one code point at a time. step() picks the token kind from
 * the current code point, and name() and regexp() scan ahead for tokens longer than one code
 * point. index_ marks where the current token starts and next_index_ the byte after the code point
 * just read; every token added moves index_ forward, which is what ends the loop. Malformed pieces
 * fail under the strict policy or become invalid-char tokens under the lenient one, and a
 * successful list always ends with an End token.
 */
#include "lib/url_pattern/url_pattern_tokenizer.hpp"

#include "lib/text/code_point_range.hpp"
#include "lib/text/utf8.hpp"
#include "lib/url_pattern/url_pattern_names.hpp"

namespace lib::url_pattern {

namespace {

// The code point at byte `index` of valid UTF-8 and its length in bytes.
lib::text::CodePoint code_point_at(std::string_view text, std::size_t index) {
    // Dereferences the decoded value unchecked, so callers must pass valid UTF-8 and an index
    // below the size; run() checks validity up front, and each caller checks the index first.
    return *lib::text::decode_first(text.substr(index));
}

class Tokenizer {
public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    lib::Result<std::vector<Token>> run() {
        if (!lib::text::is_valid_utf8(input_)) return lib::fail("pattern is not valid UTF-8");
        while (index_ < input_.size()) {
            seek_and_get_next_code_point(index_);
            if (!step()) return lib::fail(error_);
        }
        // End has an empty value and the offset of the input's end, and is appended even for empty
        // input, so a successful list is never empty.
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
        // The token's offset is index_, not value_position: for "\a" the token starts at the
        // backslash while its value is only "a".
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
            error_ = std::string(what) + " at offset " + std::to_string(index_) + " of \"" + std::string(input_) + "\"";
            return false;
        }
        // Lenient mode emits only the opening piece as an invalid-char token and resumes right
        // after it; for a bad "(" or ":" the value is that one character and the rest is tokenized
        // again.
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
                // A trailing backslash has nothing to escape; in lenient mode the backslash alone
                // becomes the invalid-char token.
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
            // Only the first code point is held to the identifier-start rule, so ":1a" has no name
            // while ":a1" is named "a1". Example: for ":id/" the loop stops at '/' with
            // name_position 3, giving the name "id".
            if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
            name_position = next_index_;
        }
        if (name_position <= name_start) return tokenizing_error(name_start, index_, "missing group name");
        add_token_with_default_length(TokenType::Name, name_position, name_start);
        return true;
    }

    bool regexp() {
        // depth counts open parentheses, starting with the one that invoked this method, so the
        // group ends only at its matching ')'.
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
                // The backslash is one byte, so position + 1 is where the escaped character
                // starts; escapes are skipped whole, which keeps "\)" from closing the group.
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
                // A nested '(' must begin a "(?" group; the peeked code point is then rewound so
                // the '?' is scanned as ordinary text on the next pass.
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
        // regexp_position is just past the closing ')', so the length leaves it out. Example:
        // "(a+)" at offset 0 has start 1 and position 4, so the value is "a+" and scanning resumes
        // at 4.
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

bool is_ascii_letter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

}  // namespace

lib::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

bool is_valid_name_code_point(char32_t cp, bool first) {
    if (cp < 0x80) {
        return is_ascii_letter(cp) || cp == '$' || cp == '_' || (!first && cp >= '0' && cp <= '9');
    }
    if (first) return lib::text::in_ranges(id_start_code_points(), cp);
    // Beyond ASCII the identifier tables decide, and a continuing code point may also be the
    // zero-width non-joiner or joiner, as ECMAScript identifiers allow.
    return cp == 0x200C || cp == 0x200D || lib::text::in_ranges(id_continue_code_points(), cp);
}

}  // namespace lib::url_pattern
