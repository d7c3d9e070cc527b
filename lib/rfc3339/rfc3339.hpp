#pragma once

#include <cstdint>
#include <string_view>

#include "lib/result.hpp"

namespace lib::rfc3339 {

// An RFC 3339 date-time as written: the local date and time and the offset from UTC.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;  // 60 for a leap second
    std::uint32_t nanosecond = 0;
    int offset_minutes = 0;  // "Z" is 0

    bool operator==(const DateTime&) const = default;
};

// Parses exactly one RFC 3339 date-time ("T" or "t" between date and time, "Z", "z" or a numeric offset).
Result<DateTime> parse_date_time(std::string_view text);

}  // namespace lib::rfc3339
