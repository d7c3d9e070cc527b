/*
 * Parses any bytes as an RFC 3339 date-time and checks that a parsed value's fields are in
 * calendar and clock ranges; second 60 allows a leap second.
 */
#include "lib/rfc3339/rfc3339.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto time = lib::rfc3339::parse_date_time(fuzz::text(data, size))) {
        fuzz::check(time->month >= 1 && time->month <= 12 && time->day >= 1 && time->day <= 31,
                    "a parsed date is a calendar date");
        fuzz::check(time->hour <= 23 && time->minute <= 59 && time->second <= 60, "a parsed time is a clock time");
    }
    return 0;
}
