#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lib::url::detail {

// The IDNA step of the host parser; each platform has its own definition.

// UTS #46 ToASCII of a whole domain, with the settings of the URL parser: non-transitional, CheckBidi and
// CheckJoiners on, CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off; all-ASCII labels are exempt from the
// Bidi rule. Nothing when it fails. The caller still checks the result for forbidden domain code points.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace lib::url::detail
