/*
 * Builds URL patterns and tests URLs against them. ConstructorStringParser cuts a constructor
 * string into component texts, and compile turns each text into parts through its own encoding
 * callback, then into a regular expression and a compiled matcher. The canonicalize_* callbacks
 * run the URL parser from one state on a made-up URL, so fixed text in a pattern is written as a
 * parsed URL would write it. The protocol must be compiled first, because whether its matcher
 * accepts a special scheme decides how the pathname is read. A URL matches only when all eight of
 * its components pass their matchers in order.
 */
#include "lib/url_pattern.hpp"

#include <algorithm>
#include <vector>

#include "lib/ascii_case.hpp"
#include "lib/url_pattern_parser.hpp"

namespace lib::url_pattern {

namespace {

// A pattern counts as special when its compiled protocol matcher accepts any one of these names.
constexpr std::string_view special_schemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

// Hostname parts get "." and pathname parts get "/" for the pattern parser; every other component
// uses empty texts.
const Options default_options{"", ""};
const Options hostname_options{".", ""};
const Options pathname_options{"/", "/"};

// Builds messages such as: invalid port "80x".
lib::Failure<std::string> invalid(const char* what, std::string_view value) {
    return lib::fail(std::string("invalid ") + what + " \"" + std::string(value) + "\"");
}

// The encoding callbacks: each canonicalises one fixed piece of a component the way the URL parser would.

lib::Result<std::string> canonicalize_protocol(std::string_view value) {
    // An empty piece needs no parsing and stays empty.
    if (value.empty()) return std::string();
    // The value is parsed as the scheme of a whole URL, so "HTTPS" comes back as the scheme
    // "https".
    lib::Result<lib::url::Url> url = lib::url::parse(std::string(value) + "://dummy.invalid/");
    // The URL parser would also accept "a:b" as the scheme "a" with a path; such a text is no protocol.
    std::string expected = lib::text::to_ascii_lowercase(value);
    // The URL parser drops tabs and newlines from its input, so they are dropped here too before
    // comparing: "ht\ttp" is accepted and gives "http".
    std::erase_if(expected, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    if (!url || url->scheme != expected) return invalid("protocol", value);
    return url->scheme;
}

lib::Result<std::string> canonicalize_username(std::string_view value) {
    // The setter's result on a blank URL is returned as it is; this callback never reports a
    // failure.
    lib::url::Url url;
    lib::url::set_username(url, value);
    return url.username;
}

lib::Result<std::string> canonicalize_password(std::string_view value) {
    lib::url::Url url;
    lib::url::set_password(url, value);
    return url.password;
}

// Hostnames are canonicalised as the host of a special URL (lower case, IDNA, IPv4 numbers), which is what
// the http and https URLs they are matched against get.
lib::Result<std::string> canonicalize_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    // The hostname state would end the host at these and drop the rest of the text without a failure.
    if (value.find_first_of("/?#\\") != std::string_view::npos) return invalid("hostname", value);
    // A special scheme makes the Hostname state parse the value as the host of a special URL. The
    // host that this parse leaves is returned, or "" when there is none.
    lib::url::Url url;
    url.scheme = "https";
    url.host = "dummy.invalid";
    url.path = {""};
    if (!lib::url::basic_parse(value, url, lib::url::State::Hostname)) return invalid("hostname", value);
    return url.host.value_or(std::string());
}

// This only filters and lowercases, without validating the address: "[FE80::1]" gives "[fe80::1]",
// and any character other than a hex digit, bracket or colon fails.
lib::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    for (const char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
        result += lib::text::to_ascii_lower(c);
    }
    return result;
}

lib::Result<std::string> canonicalize_port(std::string_view value) {
    if (value.empty()) return std::string();
    // The port state stops at the first non-digit and keeps the number before it, so "80x" would quietly
    // stand for port 80; a pattern's port text must be digits only.
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return invalid("port", value);
    }
    // The check above leaves only non-empty digit strings, so the port state sees a whole number
    // here. The text that the URL keeps for it is returned.
    lib::url::Url url;
    if (!lib::url::basic_parse(value, url, lib::url::State::Port)) return invalid("port", value);
    return url.port_text();
}

lib::Result<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    // A piece of a path may lack its leading "/": a made-up first segment keeps the URL parser from adding
    // one (or reading a leading "." as a dot segment) and is cut off again afterwards.
    const bool leading_slash = value.front() == '/';
    std::string modified = leading_slash ? "" : "/-";
    modified += value;
    lib::url::Url url;
    // With no leading slash, "bar" is parsed as "/-bar".
    if (!lib::url::basic_parse(modified, url, lib::url::State::PathStart)) return invalid("pathname", value);
    std::string result = url.pathname();
    // Cuts the made-up "/-" off again, so "/-bar" gives back "bar".
    if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
    return result;
}

lib::Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    lib::url::Url url;
    // An opaque path is kept as its single element, so the OpaquePath state appends the encoded
    // value to that element.
    url.has_opaque_path = true;
    url.path = {""};
    if (!lib::url::basic_parse(value, url, lib::url::State::OpaquePath)) return invalid("pathname", value);
    return url.pathname();
}

lib::Result<std::string> canonicalize_search(std::string_view value) {
    if (value.empty()) return std::string();
    lib::url::Url url;
    // The query is set to "" first so the Query state has one to append to. A value of "a b" comes
    // back in the form the query gets in a parsed URL.
    url.query = "";
    if (!lib::url::basic_parse(value, url, lib::url::State::Query)) return invalid("search", value);
    return url.query.value_or(std::string());
}

lib::Result<std::string> canonicalize_hash(std::string_view value) {
    if (value.empty()) return std::string();
    lib::url::Url url;
    // The fragment is set to "" first so the Fragment state has one to append to.
    url.fragment = "";
    if (!lib::url::basic_parse(value, url, lib::url::State::Fragment)) return invalid("hash", value);
    return url.fragment.value_or(std::string());
}

// Parses one component's pattern text into parts, encoding fixed text with `encode`. From the
// parts it makes the regular expression and its compiled matcher, plus a normalised pattern
// string. Failures read as: port pattern "8x": followed by the inner message.
lib::Result<UrlPattern::Component> compile_component(const char* name, std::string_view input,
                                                     const EncodingCallback& encode, const Options& options) {
    lib::Result<std::vector<Part>> parts = parse_pattern_string(input, options, encode);
    if (!parts) return lib::fail(std::string(name) + " pattern \"" + std::string(input) + "\": " + parts.error());
    UrlPattern::Component component;
    component.regular_expression = generate_regular_expression(parts.value(), options);
    lib::Result<Regex> matcher = Regex::compile(component.regular_expression);
    if (!matcher) return lib::fail(std::string(name) + " pattern \"" + std::string(input) + "\": " + matcher.error());
    component.matcher = std::move(matcher).value();
    component.pattern = generate_pattern_string(parts.value(), options);
    component.has_regexp_groups =
        std::any_of(parts->begin(), parts->end(), [](const Part& part) { return part.type == PartType::Regexp; });
    return component;
}

// "*" or "http{s}?" accepts some special scheme and so gives true; "data" gives false.
bool matches_special_scheme(const UrlPattern::Component& protocol) {
    return std::any_of(std::begin(special_schemes), std::end(special_schemes),
                       [&](std::string_view scheme) { return protocol.matcher.test(scheme); });
}

// A hostname pattern is IPv6 when it opens with "[", or with "[" inside a group ("{[") or escaped
// ("\[").
bool hostname_pattern_is_ipv6(std::string_view input) {
    if (input.size() < 2) return false;
    return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// The standard's constructor string parser: walks the leniently tokenised text and cuts it into components.
class ConstructorStringParser {
public:
    // Only a view of the text is kept, so the caller's string must outlive the parser and the init
    // it returns.
    explicit ConstructorStringParser(std::string_view input) : input_(input) {}

    // Tokens are walked once, except where rewind moves back to the start of the current component
    // to read it again in another state.
    lib::Result<UrlPatternInit> run() {
        lib::Result<std::vector<Token>> tokens = tokenize(input_, TokenizePolicy::Lenient);
        if (!tokens) return lib::fail(std::move(tokens).error());
        tokens_ = std::move(tokens).value();
        while (token_index_ < tokens_.size()) {
            // Reset for each token. change_state and rewind set it to 0 so the token they leave
            // the index on is looked at next rather than skipped.
            token_increment_ = 1;
            if (tokens_[token_index_].type == TokenType::End) {
                // The text ended without a ":" that marks a protocol, so it is read again from its
                // first token. For "/foo?x" the Pathname state gets "/foo" and the Search state
                // gets "x".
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
                // Any other state ends here, and change_state stores its text as the last
                // component.
                change_state(State::Done, 0);
                break;
            }
            // Separators inside a "{...}" group never split components. The closing token still
            // goes on to step after the depth drops.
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
            if (lib::Status s = step(); !s) return lib::fail(s.error());
            token_index_ += token_increment_;
        }
        // Once a hostname is given, a missing port becomes "" rather than the "*" that compile
        // would put in its place.
        if (result_.hostname && !result_.port) result_.port = "";
        return std::move(result_);
    }

private:
    enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

    lib::Status step() {
        switch (state_) {
            case State::Init:
                // A ":" anywhere before the end makes everything read so far the protocol, so
                // those tokens are read again in the Protocol state.
                if (is_non_special_pattern_char(token_index_, ":")) rewind_and_set_state(State::Protocol);
                break;
            case State::Protocol:
                if (is_non_special_pattern_char(token_index_, ":")) {
                    // The protocol is compiled as soon as it ends, since whether it is special
                    // decides both the next state and the default pathname.
                    lib::Result<UrlPattern::Component> protocol =
                        compile_component("protocol", make_component_string(), canonicalize_protocol, default_options);
                    if (!protocol) return lib::fail(std::move(protocol).error());
                    protocol_matches_special_scheme_ = matches_special_scheme(protocol.value());
                    if (is_non_special_pattern_char(token_index_ + 1, "/") &&
                        is_non_special_pattern_char(token_index_ + 2, "/")) {
                        // Skips ":", "/" and "/". Without "//", "https:host" still goes to
                        // Authority while "data:text" goes to Pathname, skipping only ":".
                        change_state(State::Authority, 3);
                    } else {
                        change_state(protocol_matches_special_scheme_ ? State::Authority : State::Pathname, 1);
                    }
                }
                break;
            case State::Authority:
                // An "@" shows that userinfo is present, so the authority is read again from its
                // start as the username. A "/", "?" or "#" first means there is no userinfo.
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
                // A "/" inside the pathname is no new start, so only "?" or "#" moves on.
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

    // The order of the checks sets precedence: a "/" starts the pathname before "?" or "#" is
    // considered.
    void move_on_to_path_search_or_hash(bool pathname_may_start) {
        if (pathname_may_start && is_pathname_start()) {
            change_state(State::Pathname, 0);
        } else if (is_search_prefix()) {
            change_state(State::Search, 1);
        } else if (is_hash_prefix()) {
            change_state(State::Hash, 1);
        }
    }

    // Gives the result slot that the current state's text is stored in. States that own no
    // component give nullptr, so change_state stores nothing for them.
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
        // Leaving Init has parsed nothing yet, and reaching Done only finishes, so neither fills
        // in defaults.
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
        // Steps over the separator tokens; the next component begins right after them.
        token_index_ += skip;
        component_start_ = token_index_;
        token_increment_ = 0;
    }

    // The index goes back to the component's first token, which is read again with the increment
    // at 0.
    void rewind() {
        token_index_ = component_start_;
        token_increment_ = 0;
    }
    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    // An index past the end yields the last token, so looking one or two tokens ahead near the end
    // stays in range.
    const Token& safe_token(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }
    // Only plain, escaped or invalid characters count as separators. A ":" or "?" that the
    // tokenizer gave another type never splits components.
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
        // A "?" of another token type is still the search when it opens the text or follows
        // anything that cannot take a modifier: "/bar?x" starts a search, but in "/:id?" the "?"
        // is a modifier.
        if (tokens_[token_index_].value != "?") return false;
        if (token_index_ == 0) return true;
        const TokenType previous = safe_token(token_index_ - 1).type;
        return previous != TokenType::Name && previous != TokenType::Regexp && previous != TokenType::Close &&
               previous != TokenType::Asterisk;
    }
    bool is_group_open() const { return tokens_[token_index_].type == TokenType::Open; }
    bool is_group_close() const { return tokens_[token_index_].type == TokenType::Close; }

    std::string make_component_string() const {
        const std::size_t start = safe_token(component_start_).index;
        const std::size_t end = tokens_[token_index_].index;
        return std::string(input_.substr(start, end - start));
    }

    std::string_view input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    // Index of the first token of the component being read, where rewind returns to.
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    std::size_t token_increment_ = 1;
    int group_depth_ = 0;
    int ipv6_bracket_depth_ = 0;
    // Set once the protocol has been compiled. It picks the Authority state and the "/" default
    // pathname.
    bool protocol_matches_special_scheme_ = false;
    State state_ = State::Init;
};

}  // namespace

// A protocol is required because no base URL can supply one, so "/foo" alone is rejected.
lib::Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
    lib::Result<UrlPatternInit> init = ConstructorStringParser(input).run();
    if (!init) return lib::fail("invalid URL pattern \"" + std::string(input) + "\": " + init.error());
    if (!init->protocol) {
        return lib::fail("invalid URL pattern \"" + std::string(input) + "\": no protocol, and there is no base URL");
    }
    return init;
}

// Parsing and compiling failures are both reported with the whole constructor string.
lib::Result<UrlPattern> UrlPattern::parse(std::string_view constructor_string) {
    lib::Result<UrlPatternInit> init = parse_constructor_string(constructor_string);
    if (!init) return lib::fail(std::move(init).error());
    lib::Result<UrlPattern> pattern = compile(init.value());
    if (!pattern) {
        return lib::fail("invalid URL pattern \"" + std::string(constructor_string) + "\": " + pattern.error());
    }
    return pattern;
}

lib::Result<UrlPattern> UrlPattern::compile(const UrlPatternInit& init) {
    // As the standard processes a pattern's init: separators are dropped, missing components become "*".
    std::string protocol = init.protocol.value_or("*");
    if (init.protocol && protocol.ends_with(':')) protocol.pop_back();
    std::string port = init.port.value_or("*");
    std::string search = init.search.value_or("*");
    if (init.search && search.starts_with('?')) search.erase(0, 1);
    std::string hash = init.hash.value_or("*");
    if (init.hash && hash.starts_with('#')) hash.erase(0, 1);
    const std::string hostname = init.hostname.value_or("*");
    // Tests the pattern text itself, not the compiled matcher: "https" with port "443" compiles
    // the port as "", so it matches URLs whose port text is empty.
    if (lib::url::is_special_scheme(protocol)) {
        const std::optional<std::uint16_t> default_port = lib::url::default_port(protocol);
        if (default_port && port == std::to_string(*default_port)) port.clear();
    }

    std::array<Component, 8> components;
    std::string error;
    // Only the first failure is kept, while the remaining components are still compiled.
    const auto keep = [&](std::size_t index, lib::Result<Component> result) {
        if (result) {
            components[index] = std::move(result).value();
        } else if (error.empty()) {
            error = std::move(result).error();
        }
    };
    keep(0, compile_component("protocol", protocol, canonicalize_protocol, default_options));
    // The protocol failure returns at once, since the pathname choice below reads components[0].
    if (!error.empty()) return lib::fail(std::move(error));
    keep(1, compile_component("username", init.username.value_or("*"), canonicalize_username, default_options));
    keep(2, compile_component("password", init.password.value_or("*"), canonicalize_password, default_options));
    keep(3, hostname_pattern_is_ipv6(hostname)
                ? compile_component("hostname", hostname, canonicalize_ipv6_hostname, hostname_options)
                : compile_component("hostname", hostname, canonicalize_hostname, hostname_options));
    keep(4, compile_component("port", port, canonicalize_port, default_options));
    const std::string pathname = init.pathname.value_or("*");
    // A protocol that accepts a special scheme gets hierarchical, "/"-separated pathname parsing.
    // Any other protocol gets opaque-path encoding with no separators.
    keep(5, matches_special_scheme(components[0])
                ? compile_component("pathname", pathname, canonicalize_pathname, pathname_options)
                : compile_component("pathname", pathname, canonicalize_opaque_pathname, default_options));
    keep(6, compile_component("search", search, canonicalize_search, default_options));
    keep(7, compile_component("hash", hash, canonicalize_hash, default_options));
    if (!error.empty()) return lib::fail(std::move(error));
    return UrlPattern(std::move(components));
}

bool UrlPattern::test(std::string_view url) const {
    // A text the URL parser rejects matches no pattern.
    const lib::Result<lib::url::Url> parsed = lib::url::parse(url);
    return parsed && test(parsed.value());
}

bool UrlPattern::test(const lib::url::Url& url) const {
    // The order must follow the component indices used in compile. A missing query or fragment is
    // tested as "".
    const std::string values[] = {url.scheme,      url.username,   url.password,           url.hostname(),
                                  url.port_text(), url.pathname(), url.query.value_or(""), url.fragment.value_or("")};
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (!components_[i].matcher.test(values[i])) return false;
    }
    return true;
}

// True when any component's pattern holds a regular expression part.
bool UrlPattern::has_regexp_groups() const {
    return std::any_of(components_.begin(), components_.end(),
                       [](const Component& component) { return component.has_regexp_groups; });
}

}  // namespace lib::url_pattern
