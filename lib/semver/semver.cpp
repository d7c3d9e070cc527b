/*
 * Parses, compares and prints Semantic Versioning versions. parse splits the text at the first '-'
 * or '+' and reads the three core numbers with leading-zero and overflow checks. It then validates
 * the pre-release and build identifiers and stores them as text. compare orders the numbers, then
 * splits the stored strings again at each comparison to order them identifier by identifier.
 */
#include "lib/semver/semver.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace lib::semver {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool is_numeric(std::string_view identifier) {
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), is_digit);
}

// Always returns at least one part: an empty text gives one empty part and "a..b" gives "a", "",
// "b", so the checks see empty identifiers.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

lib::Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
    if (text.empty()) return lib::fail("empty " + std::string(what) + " version number");
    if (!is_numeric(text)) return lib::fail("invalid character in " + std::string(what) + " version number");
    // A lone "0" is allowed; "01" is not.
    if (text.size() > 1 && text[0] == '0') {
        return lib::fail("leading zero in " + std::string(what) + " version number");
    }
    std::uint64_t value = 0;
    for (char c : text) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Rejects a digit before value*10+digit could pass 2^64-1: 18446744073709551615 fits and
        // 18446744073709551616 fails.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return lib::fail(std::string(what) + " version number does not fit in 64 bits");
        }
        value = value * 10 + digit;
    }
    return value;
}

// Checks the dot-separated identifiers of a pre-release (numeric ones without leading zeros) or of build
// metadata (leading zeros allowed).
lib::Status check_identifiers(std::string_view text, std::string_view what, bool numeric_leading_zero_allowed) {
    for (auto identifier : split_dots(text)) {
        if (identifier.empty()) return lib::fail("empty identifier in " + std::string(what));
        if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
            return lib::fail("invalid character in " + std::string(what));
        }
        // Build identifiers may keep leading zeros, and so may alphanumeric pre-release ones such
        // as "0a", since only all-digit identifiers are checked.
        if (!numeric_leading_zero_allowed && is_numeric(identifier) && identifier.size() > 1 && identifier[0] == '0') {
            return lib::fail("leading zero in numeric " + std::string(what) + " identifier");
        }
    }
    return {};
}

// Compares digit strings by value without limit on their length.
int compare_numeric(std::string_view a, std::string_view b) {
    // Strips leading zeros so "007" and "7" compare equal; an all-zero string, "0" included,
    // becomes empty.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    // Without leading zeros, more digits mean a larger value, and at equal length the byte order
    // is the numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Identifier by identifier, as both pre-release precedence and the build-metadata tie-break order them.
int compare_identifiers(std::string_view a, std::string_view b) {
    auto left = split_dots(a);
    auto right = split_dots(b);
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        bool left_numeric = is_numeric(left[i]);
        bool right_numeric = is_numeric(right[i]);
        int order;
        if (left_numeric && right_numeric) {
            order = compare_numeric(left[i], right[i]);
            // Equal values written with other leading zeros: the shorter text first.
            if (order == 0 && left[i].size() != right[i].size()) order = left[i].size() < right[i].size() ? -1 : 1;
        } else if (left_numeric != right_numeric) {
            // Numeric identifiers rank below alphanumeric ones.
            order = left_numeric ? -1 : 1;
        } else {
            order = left[i].compare(right[i]);
        }
        if (order != 0) return order < 0 ? -1 : 1;
    }
    // When all shared identifiers are equal, the longer list ranks higher, so "alpha" comes before
    // "alpha.1".
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    return 0;
}

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

lib::Result<Version> parse(std::string_view text) {
    // The core ends at the first '-' or '+', so in "1.0.0+build-1" the '-' belongs to the build
    // metadata.
    auto end_of_core = text.find_first_of("-+");
    auto core = text.substr(0, end_of_core);
    auto numbers = split_dots(core);
    if (numbers.size() != 3)
        return lib::fail("invalid version \"" + std::string(text) + "\": expected MAJOR.MINOR.PATCH");
    Version version;
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    const char* names[] = {"major", "minor", "patch"};
    for (int i = 0; i < 3; ++i) {
        auto number = parse_number(numbers[i], names[i]);
        if (!number) return lib::fail("invalid version \"" + std::string(text) + "\": " + number.error());
        *fields[i] = *number;
    }
    if (end_of_core != std::string_view::npos) {
        auto rest = text.substr(end_of_core);
        auto plus = rest.find('+');
        if (rest[0] == '-') {
            // Takes the text between the '-' and the first '+', or to the end; `plus` counts from
            // the start of `rest`, so plus - 1 is the length.
            auto pre_release = rest.substr(1, plus == std::string_view::npos ? plus : plus - 1);
            if (auto checked = check_identifiers(pre_release, "pre-release", false); !checked) {
                return lib::fail("invalid version \"" + std::string(text) + "\": " + checked.error());
            }
            version.pre_release = pre_release;
        }
        // The first '+' starts build metadata, with or without a pre-release before it; "1.0.0+"
        // fails as an empty identifier.
        if (plus != std::string_view::npos) {
            auto build = rest.substr(plus + 1);
            if (auto checked = check_identifiers(build, "build metadata", true); !checked) {
                return lib::fail("invalid version \"" + std::string(text) + "\": " + checked.error());
            }
            version.build = build;
        }
    }
    return version;
}

// Ties on major, minor and patch fall through to whether there is a pre-release, then to its
// identifiers, then to the build; the result is always -1, 0 or 1.
int compare(const Version& a, const Version& b) {
    if (int order = compare_numbers(a.major, b.major)) return order;
    if (int order = compare_numbers(a.minor, b.minor)) return order;
    if (int order = compare_numbers(a.patch, b.patch)) return order;
    // A version without pre-release ranks above the same version with one.
    if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
    // Two empty pre-releases compare equal here, since each splits into one empty part.
    if (int order = compare_identifiers(a.pre_release, b.pre_release)) return order;
    // Build metadata has no precedence of its own; it only breaks the tie, none ranking below some.
    if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
    // Zero only for identical build texts: "1" and "01" differ, and "1" comes first.
    return compare_identifiers(a.build, b.build);
}

// Numbers carry no leading zeros and the identifiers are kept as text, so any text that parse
// accepts is printed back unchanged.
std::string to_string(const Version& version) {
    auto text =
        std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
    if (!version.pre_release.empty()) text += "-" + version.pre_release;
    if (!version.build.empty()) text += "+" + version.build;
    return text;
}

}  // namespace lib::semver
