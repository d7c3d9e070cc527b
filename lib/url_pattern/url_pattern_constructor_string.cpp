/*
 * Cuts a constructor string into UrlPatternInit fields with a state machine over leniently
 * tokenised text. run skips the insides of "{...}" groups, handles the End token through fallback
 * states, and hands every other token to step, which picks the transitions. change_state saves the
 * text between component_start_ and the current token into the field of the state being left,
 * fills in empty components that the new state implies, and moves component_start_. rewind returns
 * to component_start_ so the same tokens can be read again under another state.
 * parse_constructor_string wraps run and rejects a result without a protocol.
 */
#include "lib/url_pattern/url_pattern_constructor_string.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "lib/url_pattern/url_pattern_canonicalize.hpp"
#include "lib/url_pattern/url_pattern_component.hpp"
#include "lib/url_pattern/url_pattern_tokenizer.hpp"

namespace lib::url_pattern {

namespace {

// The standard's constructor string parser: walks the leniently tokenised text and cuts it into components.
class ConstructorStringParser {
public:
    // Only a view is kept, so the input text must outlive the parser; parse_constructor_string
    // creates and runs it within one expression.
    explicit ConstructorStringParser(std::string_view input) : input_(input) {}

    lib::Result<UrlPatternInit> run() {
        lib::Result<std::vector<Token>> tokens = tokenize(input_, TokenizePolicy::Lenient);
        if (!tokens) return lib::fail(std::move(tokens).error());
        tokens_ = std::move(tokens).value();
        while (token_index_ < tokens_.size()) {
            // Reset on every token; change_state and rewind set it to 0 so that the index they
            // chose is not advanced again.
            token_increment_ = 1;
            if (tokens_[token_index_].type == TokenType::End) {
                // Reaching End in Init means no protocol ":" was seen. The parser rewinds to the
                // start and reads the whole text as hash, search or pathname, chosen by its first
                // token, so "/foo" is reread from token 0 as a pathname.
                if (state_ == State::Init) {
                    rewind();
                    if (is_hash_prefix()) {
                        change_state(State::Hash, 1);
                    } else if (is_search_prefix()) {
                        change_state(State::Search, 1);
                    } else {
                        change_state(State::Pathname, 0);
                    }
                    token_index_ += token_increment_;
                    continue;
                }
                if (state_ == State::Authority) {
                    rewind_and_set_state(State::Hostname);
                    token_index_ += token_increment_;
                    continue;
                }
                // Saves the last component, whose text ends at the End token's index.
                change_state(State::Done, 0);
                break;
            }
            // Inside a group, separators do not change state. The closing token lowers the depth
            // and still goes on to step.
            if (group_depth_ > 0) {
                if (!is_group_close()) {
                    token_index_ += token_increment_;
                    continue;
                }
                --group_depth_;
            }
            if (is_group_open()) {
                ++group_depth_;
                token_index_ += token_increment_;
                continue;
            }
            // Only the protocol compile in step can fail, and that ends the whole parse.
            if (lib::Status s = step(); !s) return lib::fail(s.error());
            token_index_ += token_increment_;
        }
        // Gives compile "" instead of letting it default the port to "*".
        if (result_.hostname && !result_.port) result_.port = "";
        return std::move(result_);
    }

private:
    enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

    lib::Status step() {
        switch (state_) {
            case State::Init:
                // The first separating ":" shows that the text names a protocol, so the text is
                // reread from its start in the Protocol state.
                if (is_non_special_pattern_char(token_index_, ":")) rewind_and_set_state(State::Protocol);
                break;
            case State::Protocol:
                if (is_non_special_pattern_char(token_index_, ":")) {
                    // The protocol is compiled at this point because whether it can match a
                    // special scheme decides where a text without "//" goes, and which pathname is
                    // implied later.
                    lib::Result<Component> protocol =
                        compile_component("protocol", make_component_string(), canonicalize_protocol, default_options);
                    if (!protocol) return lib::fail(std::move(protocol).error());
                    protocol_matches_special_scheme_ = matches_special_scheme(protocol.value());
                    // "://" skips three tokens. A bare ":" skips one and leads to the authority
                    // for a special scheme, so "https:foo" reaches Authority while "data:foo" goes
                    // to Pathname.
                    if (is_non_special_pattern_char(token_index_ + 1, "/") &&
                        is_non_special_pattern_char(token_index_ + 2, "/")) {
                        change_state(State::Authority, 3);
                    } else {
                        change_state(protocol_matches_special_scheme_ ? State::Authority : State::Pathname, 1);
                    }
                }
                break;
            case State::Authority:
                // An "@" means credentials come first, so the authority is reread as the username.
                // A "/", "?" or "#" before any "@" means there are none, so it is reread as the
                // hostname.
                if (is_non_special_pattern_char(token_index_, "@")) {
                    rewind_and_set_state(State::Username);
                } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
                    rewind_and_set_state(State::Hostname);
                }
                break;
            case State::Username:
                if (is_non_special_pattern_char(token_index_, ":")) {
                    change_state(State::Password, 1);
                } else if (is_non_special_pattern_char(token_index_, "@")) {
                    change_state(State::Hostname, 1);
                }
                break;
            case State::Password:
                if (is_non_special_pattern_char(token_index_, "@")) change_state(State::Hostname, 1);
                break;
            case State::Hostname:
                if (is_non_special_pattern_char(token_index_, "[")) {
                    ++ipv6_bracket_depth_;
                } else if (is_non_special_pattern_char(token_index_, "]")) {
                    --ipv6_bracket_depth_;
                } else if (is_non_special_pattern_char(token_index_, ":") && ipv6_bracket_depth_ == 0) {
                    change_state(State::Port, 1);
                } else {
                    move_on_to_path_search_or_hash(true);
                }
                break;
            case State::Port:
                move_on_to_path_search_or_hash(true);
                break;
            case State::Pathname:
                move_on_to_path_search_or_hash(false);
                break;
            case State::Search:
                if (is_hash_prefix()) change_state(State::Hash, 1);
                break;
            case State::Hash:
            case State::Done:
                break;
        }
        return {};
    }

    // A "/" keeps its token (skip 0) as the first character of the pathname, while "?" and "#" are
    // skipped. Pathname passes false, so a later "/" does not start a new pathname.
    void move_on_to_path_search_or_hash(bool pathname_may_start) {
        if (pathname_may_start && is_pathname_start()) {
            change_state(State::Pathname, 0);
        } else if (is_search_prefix()) {
            change_state(State::Search, 1);
        } else if (is_hash_prefix()) {
            change_state(State::Hash, 1);
        }
    }

    // States without their own field give nullptr, so leaving them saves nothing.
    std::optional<std::string>* field(State state) {
        switch (state) {
            case State::Protocol:
                return &result_.protocol;
            case State::Username:
                return &result_.username;
            case State::Password:
                return &result_.password;
            case State::Hostname:
                return &result_.hostname;
            case State::Port:
                return &result_.port;
            case State::Pathname:
                return &result_.pathname;
            case State::Search:
                return &result_.search;
            case State::Hash:
                return &result_.hash;
            case State::Init:
            case State::Authority:
            case State::Done:
                break;
        }
        return nullptr;
    }

    static bool one_of(State state, std::initializer_list<State> states) {
        return std::find(states.begin(), states.end(), state) != states.end();
    }

    void change_state(State new_state, std::size_t skip) {
        if (std::optional<std::string>* component = field(state_)) *component = make_component_string();
        if (state_ != State::Init && new_state != State::Done) {
            using enum State;
            if (one_of(state_, {Protocol, Authority, Username, Password}) &&
                one_of(new_state, {Port, Pathname, Search, Hash}) && !result_.hostname) {
                result_.hostname = "";
            }
            if (one_of(state_, {Protocol, Authority, Username, Password, Hostname, Port}) &&
                one_of(new_state, {Search, Hash}) && !result_.pathname) {
                result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
            }
            if (one_of(state_, {Protocol, Authority, Username, Password, Hostname, Port, Pathname}) &&
                new_state == Hash && !result_.search) {
                result_.search = "";
            }
        }
        state_ = new_state;
        // skip moves past separator tokens, so component_start_ points at the first token of the
        // new component's text.
        token_index_ += skip;
        component_start_ = token_index_;
        token_increment_ = 0;
    }

    // Leaves state_ as it is; callers either choose the next state from the rewound token or set
    // it with rewind_and_set_state.
    void rewind() {
        token_index_ = component_start_;
        token_increment_ = 0;
    }
    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    // Lookahead at token_index_ + 1 or + 2, and a start past the end, fall back to the last token
    // instead of reading out of range.
    const Token& safe_token(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }
    // Only plain, escaped or invalid character tokens count as separators; name, regexp, group and
    // wildcard tokens never do, whatever their text.
    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        return token.value == value && (token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
                                        token.type == TokenType::InvalidChar);
    }
    bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
    bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
    // A "?" right after a name, regular expression, group or wildcard is a modifier, not the search.
    bool is_search_prefix() const {
        if (is_non_special_pattern_char(token_index_, "?")) return true;
        // A "?" of another token type counts as the search only at the start or after a token it
        // cannot modify. In "/:id?" it follows a Name, so it is a modifier.
        if (tokens_[token_index_].value != "?") return false;
        if (token_index_ == 0) return true;
        const TokenType previous = safe_token(token_index_ - 1).type;
        return previous != TokenType::Name && previous != TokenType::Regexp && previous != TokenType::Close &&
               previous != TokenType::Asterisk;
    }
    bool is_group_open() const { return tokens_[token_index_].type == TokenType::Open; }
    bool is_group_close() const { return tokens_[token_index_].type == TokenType::Close; }

    // Slices input_ from the start token's offset up to, but not including, the current token.
    std::string make_component_string() const {
        const std::size_t start = safe_token(component_start_).index;
        const std::size_t end = tokens_[token_index_].index;
        return std::string(input_.substr(start, end - start));
    }

    std::string_view input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    // component_start_ is the token where the current component's text begins. token_increment_ is
    // how far the main loop advances. group_depth_ counts open groups.
    // protocol_matches_special_scheme_ is set when the protocol is compiled.
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    std::size_t token_increment_ = 1;
    int group_depth_ = 0;
    int ipv6_bracket_depth_ = 0;
    bool protocol_matches_special_scheme_ = false;
    State state_ = State::Init;
};

}  // namespace

lib::Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
    lib::Result<UrlPatternInit> init = ConstructorStringParser(input).run();
    if (!init) return lib::fail("invalid URL pattern \"" + std::string(input) + "\": " + init.error());
    // A text without a separating ":" outside groups falls back from Init without ever filling the
    // protocol.
    if (!init->protocol) {
        return lib::fail("invalid URL pattern \"" + std::string(input) + "\": no protocol, and there is no base URL");
    }
    return init;
}

}  // namespace lib::url_pattern
