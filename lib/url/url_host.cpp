/*
 * Implements the URL Standard's host parser and the percent-encoding helpers the other parser
 * files share. parse_host picks one of three routes. Bracketed input goes to the IPv6 parser.
 * Opaque hosts are checked for forbidden host code points and C0-control encoded. Any other host
 * is percent-decoded, turned into ASCII, and handed to the IPv4 parser when its last label looks
 * numeric. Two compile-time byte tables answer "is this byte in that set" with a single lookup:
 * the encode table for the percent-encode sets, and the forbidden table for host and domain code
 * points.
 */
#include "lib/url/url_host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lib/text/ascii_case.hpp"
#include "lib/url/url_idna.hpp"

namespace lib::url::detail {
namespace {

// Each EncodeSet enumerator is a single bit, so its value is already the mask to test in a table
// entry.
constexpr unsigned char bit(EncodeSet set) { return static_cast<unsigned char>(set); }

// One entry per byte, one bit per set, so an entry names every set that holds the byte.
constexpr std::array<unsigned char, 256> make_encode_table() {
    std::array<unsigned char, 256> table{};
    constexpr unsigned char all = bit(EncodeSet::C0Control) | bit(EncodeSet::Fragment) | bit(EncodeSet::Query) |
                                  bit(EncodeSet::SpecialQuery) | bit(EncodeSet::Path) | bit(EncodeSet::Userinfo);
    for (int c = 0; c < 256; ++c) {
        // Bytes below space or above '~' (C0 controls, DEL and every non-ASCII byte) belong to
        // every set.
        if (c < 0x20 || c > 0x7E) table[c] = all;
    }
    // The masks give the sets in which a byte starts to be encoded: from_fragment is every set but
    // C0, from_query also drops fragment, and from_path keeps only path and userinfo.
    constexpr unsigned char from_fragment = all & ~bit(EncodeSet::C0Control);
    constexpr unsigned char from_query = from_fragment & ~bit(EncodeSet::Fragment);
    constexpr unsigned char from_path = bit(EncodeSet::Path) | bit(EncodeSet::Userinfo);
    // The fragment set holds the backquote, the query sets do not, the path set adds it back.
    table[' '] = table['"'] = table['<'] = table['>'] = from_fragment;
    table['`'] = bit(EncodeSet::Fragment) | from_path;
    table['#'] = from_query;
    // The single quote is in the special-query set only, not in path or userinfo.
    table['\''] = bit(EncodeSet::SpecialQuery);
    table['?'] = table['{'] = table['}'] = from_path;
    // Uses |= so these bytes keep any bits set earlier (e.g. '^' gains userinfo only, '?' keeps
    // path).
    for (char c : {'/', ':', ';', '=', '@', '[', '\\', ']', '^', '|'}) {
        table[static_cast<unsigned char>(c)] |= bit(EncodeSet::Userinfo);
    }
    return table;
}

constexpr std::array<unsigned char, 256> encode_table = make_encode_table();

constexpr char hex_upper[] = "0123456789ABCDEF";

// OR-ing 0x20 folds an ASCII capital onto its lowercase letter, e.g. 'F' (0x46) becomes 'f'
// (0x66); digits are tested before this.
bool is_hex(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Assumes is_hex(c). For example, 'B' gives 'b' - 'a' + 10 = 11.
int hex_value(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

using lib::text::to_ascii_lower;

// Both flags share one table. Every forbidden host byte also carries forbidden_domain, so the
// domain set is a superset.
constexpr unsigned char forbidden_host = 1;
constexpr unsigned char forbidden_domain = 2;

constexpr std::array<unsigned char, 256> make_forbidden_table() {
    std::array<unsigned char, 256> table{};
    for (char c : {'\0', '\t', '\n', '\r', ' ', '#', '/', ':', '<', '>', '?', '@', '[', '\\', ']', '^', '|'}) {
        table[static_cast<unsigned char>(c)] = forbidden_host | forbidden_domain;
    }
    // Only domains also forbid all C0 controls, '%' and DEL.
    for (int c = 0; c <= 0x1F; ++c) table[c] |= forbidden_domain;
    table['%'] |= forbidden_domain;
    table[0x7F] |= forbidden_domain;
    return table;
}

constexpr std::array<unsigned char, 256> forbidden_table = make_forbidden_table();

bool is_forbidden_host(unsigned char c) { return forbidden_table[c] & forbidden_host; }

bool is_forbidden_domain(unsigned char c) { return forbidden_table[c] & forbidden_domain; }

// Decodes '%' only when two hex digits follow, so "a%2Fb" becomes "a/b". A '%' in "%4G" or at the
// end is copied as is.
std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        if (c == '%' && i + 2 < input.size() && is_hex(static_cast<unsigned char>(input[i + 1])) &&
            is_hex(static_cast<unsigned char>(input[i + 2]))) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(input[i + 2]))));
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Values above this mark an IPv4 part as too large; any such part fails, so the exact value is not needed.
constexpr std::uint64_t ipv4_number_cap = std::uint64_t{1} << 40;

// The IPv4 number parser: decimal, "0x" hexadecimal or "0" octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part, as in "1..2", is not a number.
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    // "0x" alone leaves empty input and parses as 0. A lone "0" stays decimal, while "010" is
    // octal 8, and "08" fails because 8 is not an octal digit.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        radix = 16;
        input.remove_prefix(2);
    } else if (input.size() >= 2 && input[0] == '0') {
        radix = 8;
        input.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned digit;
        if (radix == 16 && is_hex(c)) {
            digit = static_cast<unsigned>(hex_value(c));
        } else if (c >= '0' && c < '0' + std::min(radix, 10u)) {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        if (value > ipv4_number_cap) value = ipv4_number_cap + 1;
    }
    return value;
}

// Drops one trailing dot, then tests the last label. "a.0x10" and "a.09" count as numeric, whereas
// "a.b" and "." do not.
bool ends_in_number(std::string_view domain) {
    if (!domain.empty() && domain.back() == '.') {
        domain.remove_suffix(1);
        if (domain.empty()) return false;
    }
    const auto dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (last.empty()) return false;
    bool digits = true;
    for (char c : last) digits = digits && c >= '0' && c <= '9';
    return digits || parse_ipv4_number(last).has_value();
}

// Returns the dotted-quad text or nothing. One trailing dot is dropped, so "1.2.3.4.." still
// leaves an empty fifth part and fails.
std::optional<std::string> parse_ipv4(std::string_view input) {
    if (!input.empty() && input.back() == '.') input.remove_suffix(1);
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    while (true) {
        const auto dot = input.find('.');
        // Checked before parsing the next part, so a fifth part fails even if it is a number.
        if (count == 4) return std::nullopt;
        const auto number = parse_ipv4_number(input.substr(0, dot));
        if (!number) return std::nullopt;
        numbers[count++] = *number;
        if (dot == std::string_view::npos) break;
        input.remove_prefix(dot + 1);
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    std::uint64_t address = numbers[count - 1];
    if (address >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
    // Every earlier part is one byte placed from the top down, the first at bits 24–31.
    for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift) out.push_back('.');
    }
    return out;
}

// Parses the text inside the brackets and returns the compressed, bracketed, lowercase form. at()
// yields -1 past the end, so lookahead needs no separate bounds checks.
std::optional<std::string> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
    const auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
    // A leading ':' must start "::". compress records the piece index at which the zero run is
    // later inserted.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != -1) {
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            // Only one "::" is allowed.
            if (compress != -1) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && at(p) != -1 && is_hex(static_cast<unsigned char>(at(p)))) {
            value = value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(at(p))));
            ++p;
            ++length;
        }
        // An embedded IPv4 address: rewinds over the hex digits just read and needs two free
        // pieces, hence piece must be at most 6.
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            p -= static_cast<std::size_t>(length);
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(p) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_digit(at(p))) return std::nullopt;
                while (is_digit(at(p))) {
                    const int number = at(p) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal bytes fill one 16-bit piece, high byte first.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        // A ':' must be followed by more input; any other character, such as a fifth hex digit,
        // fails.
        if (at(p) == ':') {
            ++p;
            if (at(p) == -1) return std::nullopt;
        } else if (at(p) != -1) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    // Moves the pieces written after compress to the end. For "1::2", address is [1,2,0,...] with
    // compress 1 and piece 2; one swap of address[7] and address[1] gives [1,0,0,0,0,0,0,2].
    if (compress != -1) {
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }

    // The first longest run of two or more zero pieces is written as "::".
    int best_start = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == best_start) {
            // Away from the start, the previous piece already wrote ':', so one more ':' makes
            // "::". For "1::", piece 0 writes "1:" and the run adds ":".
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        char text[5];
        int n = 0;
        bool started = false;
        // Writes the piece in lowercase hex without leading zeros, but always at least one digit.
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (address[i] >> shift) & 0xF;
            if (digit || started || shift == 0) {
                text[n++] = "0123456789abcdef"[digit];
                started = true;
            }
        }
        out.append(text, static_cast<std::size_t>(n));
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

bool starts_with_xn(std::string_view label) {
    return label.size() >= 4 && to_ascii_lower(label[0]) == 'x' && to_ascii_lower(label[1]) == 'n' && label[2] == '-' &&
           label[3] == '-';
}

bool has_xn_label(std::string_view domain) {
    // Using start <= size visits a trailing empty label too; the found dot is clamped to the end
    // for the last label.
    for (std::size_t start = 0; start <= domain.size();) {
        const std::size_t dot = std::min(domain.find('.', start), domain.size());
        if (starts_with_xn(domain.substr(start, dot - start))) return true;
        start = dot + 1;
    }
    return false;
}

bool has_forbidden_domain(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return is_forbidden_domain(static_cast<unsigned char>(c)); });
}

// Domain to ASCII with beStrict false.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
    const bool ascii =
        std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // ASCII input comes out of the mapping unchanged but for case, so a forbidden code point fails at once. Beside
    // other code points it may not survive: NFC joins "<" and U+0338 into U+226E.
    if (ascii && has_forbidden_domain(domain)) return std::nullopt;
    // For an ASCII domain without Punycode the IDNA step only lowercases.
    std::optional<std::string> result =
        ascii && !has_xn_label(domain) ? lib::text::to_ascii_lowercase(domain) : uts46_to_ascii(domain);
    // The mapping of non-ASCII code points can also yield forbidden ones, such as U+FF1C to "<".
    if (!result || result->empty() || has_forbidden_domain(*result)) return std::nullopt;
    return result;
}

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) { return encode_table[c] & bit(set); }

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
    if (in_encode_set(c, set)) {
        out.push_back('%');
        out.push_back(hex_upper[c >> 4]);
        out.push_back(hex_upper[c & 0xF]);
    } else {
        out.push_back(static_cast<char>(c));
    }
}

// out gets each unencoded run in one append, and each encoded byte as "%XY" with uppercase hex.
void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
    // Runs that need no encoding are copied whole.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!in_encode_set(c, set)) continue;
        out.append(text, start, i - start);
        append_encoded(out, c, set);
        start = i + 1;
    }
    out.append(text, start, text.size() - start);
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        // A lone "[" or a missing closing ']' fails.
        if (input.size() < 2 || input.back() != ']') return std::nullopt;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (is_opaque) {
        // Opaque hosts are not decoded. An empty input gives "".
        for (unsigned char c : input) {
            if (is_forbidden_host(c)) return std::nullopt;
        }
        std::string out;
        out.reserve(input.size());
        append_encoded(out, input, EncodeSet::C0Control);
        return out;
    }
    const auto ascii =
        input.find('%') == std::string_view::npos ? domain_to_ascii(input) : domain_to_ascii(percent_decode(input));
    if (!ascii) return std::nullopt;
    // Once the last label looks numeric, the IPv4 parse decides alone. "a.09" fails because "a" is
    // not a number.
    if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

}  // namespace lib::url::detail
