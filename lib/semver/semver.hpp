#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace lib::semver {

// A Semantic Versioning 2.0.0 version. `pre_release` and `build` are held without their "-" and "+".
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    bool operator==(const Version&) const = default;
};

// Parses exactly MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD]; nothing around it (a leading "v" is the caller's).
lib::Result<Version> parse(std::string_view text);

// Semantic Versioning precedence, then build metadata as the last tie-break: none ranks below some; two are
// compared identifier by identifier, numeric ones by value (at equal value fewer digits first), numeric below
// alphanumeric, alphanumeric ones by bytes, and more identifiers above when all shared ones are equal.
// Returns a negative number, zero or a positive number; zero only for equal versions.
int compare(const Version& a, const Version& b);

std::string to_string(const Version& version);

inline std::strong_ordering operator<=>(const Version& a, const Version& b) { return compare(a, b) <=> 0; }

}  // namespace lib::semver
