/*
 * Lowercases ASCII letters byte by byte, and other bytes, UTF-8 sequences included, pass
 * unchanged; texts of different lengths never compare equal.
 */
#include "lib/text/ascii_case.hpp"

#include <algorithm>

namespace lib::text {

std::string to_ascii_lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = to_ascii_lower(c);
    return result;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return to_ascii_lower(x) == to_ascii_lower(y); });
}

}  // namespace lib::text
