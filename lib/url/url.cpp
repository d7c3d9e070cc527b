/*
 * Parses URLs with a state machine in run_parser and writes them back out with href and the
 * accessors. run_parser reads the input one character at a time and fills a Url's scheme,
 * credentials, host, port, path segments, query and fragment. parse runs it from the start against
 * an optional base. basic_parse runs it on an existing Url from a given state with no base, and
 * setter paths return early once their part is changed. States hand over by assigning `state` and
 * stepping `pointer` back, so the next state sees the same character, and collecting states take
 * whole runs through take_run.
 */
#include "lib/url/url.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "lib/text/ascii_case.hpp"
#include "lib/url/url_host.hpp"

namespace lib::url {
namespace {

using detail::append_encoded;
using detail::EncodeSet;
using lib::text::equals_ignoring_ascii_case;
using lib::text::to_ascii_lower;

// Marks the position past the input; no character equals it, because characters are read as
// unsigned char.
constexpr int eof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Every byte up to 0x20, which is all C0 controls and the space; bytes above 0x7F are never
// trimmed.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// The "%2e" is matched without regard to case, so "%2E" is a dot segment too.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
           equals_ignoring_ascii_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
    // Two characters, a letter then ":" or "|": "c|" counts, "cc" does not.
    return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// The drive letter must end the text or be followed by a slash, a backslash, "?" or "#": "c:/x"
// starts with one, "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool includes_credentials(const Url& url) { return !url.username.empty() || !url.password.empty(); }

// A file URL whose only segment is a normalized drive letter keeps it, so ".." cannot climb above
// "c:". Any other path loses its last segment, and an empty path stays empty.
void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
    if (!url.path.empty()) url.path.pop_back();
}

// Tabs and newlines are dropped anywhere; a copy is made only when there is one.
std::string_view without_tabs_and_newlines(std::string_view input, std::string& storage) {
    bool found = false;
    for (char c : input) found = found || is_tab_or_newline(c);
    if (!found) return input;
    storage.reserve(input.size());
    for (char c : input) {
        if (!is_tab_or_newline(c)) storage.push_back(c);
    }
    // The returned view may point into storage, so the caller's storage must outlive every use of
    // the result.
    return storage;
}

// The basic URL parser. `override` is set when `url` is an existing URL changed by a setter.
lib::Status run_parser(std::string_view raw_input, Url& url, const Url* base, std::optional<State> override) {
    // Leading and trailing C0 controls and spaces are trimmed only for a full parse; a setter's
    // input keeps them.
    if (!override) {
        while (!raw_input.empty() && is_c0_or_space(raw_input.front())) raw_input.remove_prefix(1);
        while (!raw_input.empty() && is_c0_or_space(raw_input.back())) raw_input.remove_suffix(1);
    }
    std::string storage;
    const std::string_view input = without_tabs_and_newlines(raw_input, storage);
    // Signed, so that pointer can sit at -1 after a restart and still compare with size.
    const auto size = static_cast<std::ptrdiff_t>(input.size());

    State state = override.value_or(State::SchemeStart);
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    std::ptrdiff_t pointer = 0;

    // The input after the current character, empty at or past the end.
    const auto remaining = [&]() {
        return pointer + 1 < size ? input.substr(static_cast<std::size_t>(pointer + 1)) : std::string_view();
    };
    const auto from_pointer = [&]() {
        // The input from the current character on, used for drive-letter lookahead in the file
        // states.
        return pointer < size ? input.substr(static_cast<std::size_t>(pointer)) : std::string_view();
    };

    // Whether the URL's scheme is special, kept up to date wherever the scheme changes.
    bool special = url.is_special();
    // special must be refreshed on every scheme change, because the slash test and several states
    // read it instead of calling is_special.
    const auto set_scheme = [&](std::string scheme) {
        url.scheme = std::move(scheme);
        special = url.is_special();
    };

    // A "?" or "#" where one may start the query or the fragment.
    const auto enter_query_or_fragment = [&](int ch) {
        if (ch == '?') {
            url.query.emplace();
            state = State::Query;
        } else if (ch == '#') {
            url.fragment.emplace();
            state = State::Fragment;
        }
        // Returns whether it switched states, so a caller can handle every other character itself,
        // eof included.
        return ch == '?' || ch == '#';
    };

    // The input from the pointer up to the next of `stops`, leaving the pointer on the run's last character: a
    // run of characters that a state only collects is taken in one step. Stopping early is always harmless.
    const auto take_run = [&](std::string_view stops) {
        const auto from = static_cast<std::size_t>(pointer);
        // The search starts one past the pointer, so the current character is always taken even if
        // it is a stop. Example: at "ab/c" with pointer 0 and the stops "/", the stop is 2.
        // pointer becomes 1 and "ab" is returned, and the loop's increment lands on "/". With no
        // stop, the run reaches the end and pointer becomes size - 1.
        const auto stop = input.find_first_of(stops, from + 1);
        const std::size_t end = stop == std::string_view::npos ? input.size() : stop;
        pointer = static_cast<std::ptrdiff_t>(end) - 1;
        return input.substr(from, end - from);
    };

    // pointer moves by one each pass. A state that steps it back has the same character read again
    // in its new state, and one that sets it to -1 restarts from the first character.
    for (;; ++pointer) {
        const int c = pointer < size ? static_cast<unsigned char>(input[static_cast<std::size_t>(pointer)]) : eof;
        // A backslash counts as a slash in special URLs.
        const bool slash = c == '/' || (special && c == '\\');

        switch (state) {
            // Scheme start state: a letter begins a scheme; anything else means there is none.
            case State::SchemeStart:
                if (is_alpha(c)) {
                    // Scheme letters are lowercased as they are collected, so "HTTP:" yields
                    // "http".
                    buffer.push_back(to_ascii_lower(static_cast<char>(c)));
                    state = State::Scheme;
                } else if (!override) {
                    state = State::NoScheme;
                    // Steps back so that NoScheme sees this same character.
                    --pointer;
                } else {
                    return lib::fail("invalid scheme");
                }
                break;

            // Scheme state: the scheme up to ":"; without one the input is read again from the start as schemeless.
            case State::Scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer.push_back(to_ascii_lower(static_cast<char>(c)));
                } else if (c == ':') {
                    if (override) {
                        const bool buffer_special = is_special_scheme(buffer);
                        // A setter may not move a URL between special and non-special schemes.
                        // Returning success with the URL unchanged ignores the change.
                        if (special != buffer_special) return {};
                        // Nor may a setter turn a URL with credentials or a port into a file URL.
                        if ((includes_credentials(url) || url.port) && buffer == "file") return {};
                        // Nor may it change the scheme of a file URL whose host is empty.
                        if (url.scheme == "file" && url.host && url.host->empty()) return {};
                    }
                    set_scheme(std::move(buffer));
                    buffer.clear();
                    if (override) {
                        // A stored port that equals the new scheme's default is dropped: setting
                        // "https" on a URL with port 443 removes it.
                        if (url.port && url.port == default_port(url.scheme)) url.port.reset();
                        return {};
                    }
                    // Only a full parse gets here. "file" goes to File, and a special scheme equal
                    // to the base's may be relative to it. Other special schemes need an
                    // authority. A non-special one takes an authority or a path after "/", and an
                    // opaque path otherwise.
                    if (url.scheme == "file") {
                        state = State::File;
                    } else if (special && base && base->scheme == url.scheme) {
                        state = State::SpecialRelativeOrAuthority;
                    } else if (special) {
                        state = State::SpecialAuthoritySlashes;
                    } else if (remaining().starts_with('/')) {
                        state = State::PathOrAuthority;
                        // Moves onto the "/" already seen through remaining(), so PathOrAuthority
                        // starts on the character after it.
                        ++pointer;
                    } else {
                        url.has_opaque_path = true;
                        // An opaque path is kept as a single segment that OpaquePath appends to.
                        url.path.assign(1, std::string());
                        state = State::OpaquePath;
                    }
                } else if (!override) {
                    buffer.clear();
                    state = State::NoScheme;
                    // -1, so that the loop's increment restarts at the first character: "foo/bar"
                    // has no ":" and is read again as a relative reference.
                    pointer = -1;
                } else {
                    return lib::fail("invalid scheme");
                }
                break;

            // No scheme state: a relative URL, resolved against the base.
            case State::NoScheme:
                // An opaque-path base accepts only a fragment-only reference: against "mailto:x",
                // "#y" works and "y" fails.
                if (!base || (base->has_opaque_path && c != '#')) return lib::fail("relative URL without a base");
                if (base->has_opaque_path) {
                    set_scheme(base->scheme);
                    url.has_opaque_path = true;
                    // The base's scheme, path and query are kept. pointer stays on "#", so the
                    // fragment collects only what follows it.
                    url.path = base->path;
                    url.query = base->query;
                    url.fragment.emplace();
                    state = State::Fragment;
                } else {
                    // A file base sends the relative input through the file states, so that drive
                    // letters get their handling.
                    state = base->scheme == "file" ? State::File : State::Relative;
                    --pointer;
                }
                break;

            // Special relative or authority state: "//" starts an authority, anything else is relative.
            case State::SpecialRelativeOrAuthority:
                // Both slashes must be "/" here; anything else, a backslash included, is read as
                // relative to the base.
                if (c == '/' && remaining().starts_with('/')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    // Consumes the first slash; the loop's increment moves past the second.
                    ++pointer;
                } else {
                    state = State::Relative;
                    --pointer;
                }
                break;

            // Path or authority state: after "scheme:/", a second "/" starts an authority.
            case State::PathOrAuthority:
                if (c == '/') {
                    state = State::Authority;
                } else {
                    state = State::Path;
                    --pointer;
                }
                break;

            // Relative state: the base's parts are taken up to where the input starts to differ.
            case State::Relative:
                // Only reachable without a base through a state override that no setter uses.
                if (!base) return lib::fail("relative URL without a base");
                set_scheme(base->scheme);
                if (special ? (c == '/' || c == '\\') : c == '/') {
                    state = State::RelativeSlash;
                } else {
                    // Every part but the fragment carries over. Empty input thus yields the base
                    // without its fragment, and a "?" or "#" replaces only the query or fragment.
                    url.username = base->username;
                    url.password = base->password;
                    url.host = base->host;
                    url.port = base->port;
                    url.path = base->path;
                    url.query = base->query;
                    if (!enter_query_or_fragment(c) && c != eof) {
                        url.query.reset();
                        shorten_path(url);
                        state = State::Path;
                        --pointer;
                    }
                }
                break;

            // Relative slash state: a second slash starts an authority, anything else a path below the base's host.
            case State::RelativeSlash:
                if (!base) return lib::fail("relative URL without a base");
                if (special && (c == '/' || c == '\\')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                } else if (c == '/') {
                    state = State::Authority;
                } else {
                    url.username = base->username;
                    url.password = base->password;
                    url.host = base->host;
                    url.port = base->port;
                    state = State::Path;
                    --pointer;
                }
                break;

            // Special authority slashes state: the "//" after a special scheme, which may be missing.
            case State::SpecialAuthoritySlashes:
                state = State::SpecialAuthorityIgnoreSlashes;
                // The two slashes are optional, so "http:example.com" still reaches the authority.
                // When they are missing, pointer steps back and the character is read again.
                if (c == '/' && remaining().starts_with('/')) {
                    ++pointer;
                } else {
                    --pointer;
                }
                break;

            // Special authority ignore slashes state: further slashes are skipped.
            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state = State::Authority;
                    --pointer;
                }
                break;

            // Authority state: everything before the last "@" is the user name and password.
            case State::Authority:
                if (c == '@') {
                    // A second "@" means the earlier one belonged to the user info. The text since
                    // then is appended to the same user name or password, preceded by "%40".
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char b : buffer) {
                        // Only the first ":" splits the user name from the password.
                        // password_token_seen persists across "@"s, so after it all later text,
                        // colons included, goes to the password.
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_encoded(password_token_seen ? url.password : url.username, static_cast<unsigned char>(b),
                                       EncodeSet::Userinfo);
                    }
                    buffer.clear();
                } else if (c == eof || slash || c == '?' || c == '#') {
                    if (at_sign_seen && buffer.empty()) return lib::fail("missing host");
                    // Rewinds to the start of the buffered text, one extra for the increment, so
                    // the host states read it again. With "h:8" buffered and pointer on "/",
                    // pointer moves back four and the increment lands on "h". Without an "@", the
                    // whole authority is buffered in this way.
                    pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = State::Host;
                } else {
                    buffer += take_run("@/?#\\");
                }
                break;

            // Host state and hostname state: the host, up to a ":" outside brackets or the end of the authority.
            case State::Host:
            case State::Hostname:
                // A setter on a file URL hands the host to FileHost, which treats drive letters
                // and "localhost" specially.
                if (override && url.scheme == "file") {
                    --pointer;
                    state = State::FileHost;
                } else if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return lib::fail("missing host");
                    // A hostname-only setter refuses input that carries a port.
                    if (override == State::Hostname) return lib::fail("unexpected port");
                    auto host = detail::parse_host(buffer, !special);
                    if (!host) return lib::fail("invalid host");
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::Port;
                } else if (c == eof || slash || c == '?' || c == '#') {
                    --pointer;
                    if (special && buffer.empty()) return lib::fail("missing host");
                    // A setter may not empty the host of a URL that has credentials or a port; the
                    // URL is left unchanged.
                    if (override && buffer.empty() && (includes_credentials(url) || url.port)) return {};
                    auto host = detail::parse_host(buffer, !special);
                    if (!host) return lib::fail("invalid host");
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::PathStart;
                    // A setter has changed the host and stops before the path.
                    if (override) return {};
                } else {
                    // Brackets are noted only at a run's first character. take_run stops at "["
                    // and "]", so each one arrives here on its own pass.
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    buffer += take_run(":/?#[]\\");
                }
                break;

            // Port state: the port's digits; the scheme's default port is dropped.
            case State::Port:
                if (is_digit(c)) {
                    buffer.push_back(static_cast<char>(c));
                } else if (c == eof || slash || c == '?' || c == '#' || override) {
                    if (!buffer.empty()) {
                        unsigned long port = 0;
                        for (char d : buffer) {
                            port = port * 10 + static_cast<unsigned long>(d - '0');
                            // Checked after each digit, so the value cannot grow far before
                            // failing. Leading zeros are accepted, and "0080" is 80.
                            if (port > 65535) return lib::fail("port out of range");
                        }
                        // default_port gives nothing for a scheme without a default, and nothing
                        // never equals a number.
                        if (default_port(url.scheme) == port) {
                            url.port.reset();
                        } else {
                            url.port = static_cast<std::uint16_t>(port);
                        }
                        buffer.clear();
                        if (override) return {};
                    }
                    // A setter gets here only with no digits before the first non-digit.
                    if (override) return lib::fail("invalid port");
                    state = State::PathStart;
                    --pointer;
                } else {
                    return lib::fail("invalid port");
                }
                break;

            // File state: after "file:"; without slashes the base's host, path and query carry over.
            case State::File:
                set_scheme("file");
                // host becomes present and empty; the branches below may replace it.
                url.host.emplace();
                if (c == '/' || c == '\\') {
                    state = State::FileSlash;
                } else if (base && base->scheme == "file") {
                    url.host = base->host;
                    url.path = base->path;
                    url.query = base->query;
                    if (!enter_query_or_fragment(c) && c != eof) {
                        url.query.reset();
                        if (!starts_with_windows_drive_letter(from_pointer())) {
                            shorten_path(url);
                        } else {
                            url.path.clear();
                        }
                        state = State::Path;
                        --pointer;
                    }
                } else {
                    state = State::Path;
                    --pointer;
                }
                break;

            // File slash state: a second slash starts the host; otherwise the base's drive letter carries over.
            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state = State::FileHost;
                } else {
                    if (base && base->scheme == "file") {
                        url.host = base->host;
                        if (!starts_with_windows_drive_letter(from_pointer()) && !base->path.empty() &&
                            is_normalized_windows_drive_letter(base->path[0])) {
                            url.path.push_back(base->path[0]);
                        }
                    }
                    state = State::Path;
                    --pointer;
                }
                break;

            // File host state: the host of a file URL, unless it is a Windows drive letter.
            case State::FileHost:
                if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --pointer;
                    if (!override && is_windows_drive_letter(buffer)) {
                        // The buffer stays: it becomes the first path segment.
                        state = State::Path;
                    } else if (buffer.empty()) {
                        url.host.emplace();
                        if (override) return {};
                        state = State::PathStart;
                    } else {
                        auto host = detail::parse_host(buffer, !special);
                        if (!host) return lib::fail("invalid host");
                        if (*host == "localhost") host->clear();
                        url.host = std::move(*host);
                        if (override) return {};
                        buffer.clear();
                        state = State::PathStart;
                    }
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            // Path start state: where the path begins, or a non-special URL's query or fragment.
            case State::PathStart:
                // Special paths always start here. A leading slash or backslash is consumed, so
                // the first segment starts after it.
                if (special) {
                    state = State::Path;
                    if (c != '/' && c != '\\') --pointer;
                } else if (!override && (c == '?' || c == '#')) {
                    enter_query_or_fragment(c);
                } else if (c != eof) {
                    state = State::Path;
                    if (c != '/') --pointer;
                } else if (override && !url.host) {
                    url.path.emplace_back();
                }
                break;

            // Path state: one segment at a time; "." and ".." segments are resolved as each one ends.
            case State::Path:
                // A segment ends at the end, at a slash, or outside setters at "?" or "#". A
                // backslash ends it only in special URLs, through `slash`.
                if (c == eof || slash || (!override && (c == '?' || c == '#'))) {
                    if (is_double_dot(buffer)) {
                        // ".." drops the previous segment. When the ".." is last, an empty segment
                        // is added so the path keeps its trailing slash: "/a/b/.." gives "/a/".
                        shorten_path(url);
                        if (!slash) url.path.emplace_back();
                    } else if (is_single_dot(buffer)) {
                        // In the same way, "/a/." gives "/a/", while "/a/./b" gives "/a/b".
                        if (!slash) url.path.emplace_back();
                    } else {
                        if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
                            // The first segment of a file path is normalized: "c|" becomes "c:".
                            buffer[1] = ':';
                        }
                        url.path.push_back(std::move(buffer));
                    }
                    buffer.clear();
                    enter_query_or_fragment(c);
                } else {
                    // buffer holds the encoded segment, so a dot segment written as "%2e" is still
                    // recognized when it ends.
                    append_encoded(buffer, take_run("/?#\\"), EncodeSet::Path);
                }
                break;

            // Opaque path state: a path that is no list of segments (as in "mailto:"), only control characters encoded.
            case State::OpaquePath:
                // Makes sure the single segment exists before text is appended, as when a setter
                // starts in this state.
                if (!url.has_opaque_path || url.path.empty()) {
                    url.has_opaque_path = true;
                    url.path.assign(1, std::string());
                }
                if (!enter_query_or_fragment(c) && c != eof) {
                    append_encoded(url.path[0], take_run("?#"), EncodeSet::C0Control);
                }
                break;

            // Query state: up to the "#".
            case State::Query:
                // Created here for a setter that starts in this state; a full parse has created it
                // already.
                if (!url.query) url.query.emplace();
                if (!override && c == '#') {
                    url.fragment.emplace();
                    state = State::Fragment;
                } else if (c != eof) {
                    // Special and non-special queries use different encode sets.
                    append_encoded(*url.query, take_run("#"), special ? EncodeSet::SpecialQuery : EncodeSet::Query);
                }
                break;

            // Fragment state: the rest of the input.
            case State::Fragment:
                if (!url.fragment) url.fragment.emplace();
                // With no stops, take_run takes the rest of the input in one step.
                if (c != eof) append_encoded(*url.fragment, take_run(""), EncodeSet::Fragment);
                break;
        }
        // The loop ends after a pass that leaves pointer at or past the end. A state that stepped
        // back at eof gets one more pass with eof.
        if (pointer >= size) break;
    }
    return {};
}

}  // namespace

// The scheme comes first, then "//" and the authority only when a host is present, then the path,
// query and fragment. The password is written only when it is not empty, and the "@" whenever
// either credential is.
std::string Url::href() const {
    std::string out;
    out.reserve(scheme.size() + (host ? host->size() : 0) + 16);
    out += scheme;
    out.push_back(':');
    if (host) {
        out += "//";
        if (includes_credentials(*this)) {
            out += username;
            if (!password.empty()) {
                out.push_back(':');
                out += password;
            }
            out.push_back('@');
        }
        out += *host;
        if (port) {
            out.push_back(':');
            out += std::to_string(*port);
        }
    }
    // Keeps "/.//p" from reading as a URL with the host "p".
    if (!host && !has_opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
    out += pathname();
    if (query) {
        out.push_back('?');
        out += *query;
    }
    if (fragment) {
        out.push_back('#');
        out += *fragment;
    }
    return out;
}

std::string Url::origin() const {
    if (scheme == "blob") {
        const auto inner = parse(pathname());
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
        return "null";
    }
    // Every scheme outside these five has an opaque origin, written as "null".
    if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss" && scheme != "ftp") return "null";
    // Parsing never stores a port equal to the scheme's default, so a parsed URL shows no default
    // port here.
    std::string out = scheme + "://" + hostname();
    if (port) {
        out.push_back(':');
        out += std::to_string(*port);
    }
    return out;
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::hostname() const { return host.value_or(std::string()); }

std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

std::string Url::pathname() const {
    // An opaque path is its one string, with no leading "/". It is empty when the path is empty.
    if (has_opaque_path) return path.empty() ? std::string() : path[0];
    std::string out;
    for (const auto& segment : path) {
        // Each segment is preceded by "/": the segments a and "" give "/a/".
        out.push_back('/');
        out += segment;
    }
    return out;
}

// An empty query and a missing one both give an empty string.
std::string Url::search() const { return query && !query->empty() ? "?" + *query : std::string(); }

std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : std::string(); }

bool Url::is_special() const { return is_special_scheme(scheme); }

lib::Result<Url> parse(std::string_view input, const Url* base) {
    Url url;
    auto status = run_parser(input, url, base, std::nullopt);
    if (!status) return lib::fail(std::move(status).error());
    return url;
}

lib::Result<Url> parse(std::string_view input, std::string_view base) {
    // The base is parsed first, without a base of its own. Its failure text is prefixed, so the
    // caller can tell which string was bad.
    auto parsed_base = parse(base);
    if (!parsed_base) return lib::fail("invalid base URL: " + parsed_base.error());
    // parsed_base lives until this call returns, so the pointer stays valid for the whole parse.
    return parse(input, &parsed_base.value());
}

lib::Status basic_parse(std::string_view input, Url& url, State state_override) {
    // No base is passed, so Relative and RelativeSlash fail if a state override ever leads there.
    return run_parser(input, url, nullptr, state_override);
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    // These are the only default ports: "file" and non-special schemes have none.
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
    // Matched exactly, letter case included; the parser lowercases schemes before it asks.
    return std::find(std::begin(special_schemes), std::end(special_schemes), scheme) != std::end(special_schemes);
}

void set_username(Url& url, std::string_view value) {
    // Replaces the old value instead of appending, and encodes with the same set the parser uses
    // for user info.
    url.username.clear();
    append_encoded(url.username, value, EncodeSet::Userinfo);
}

void set_password(Url& url, std::string_view value) {
    url.password.clear();
    append_encoded(url.password, value, EncodeSet::Userinfo);
}

}  // namespace lib::url
