/*
 * Checks parse_date_time on well-formed date-times with offsets, and on a table of near misses
 * that must give no value.
 */
#include "lib/rfc3339/rfc3339.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Rfc3339, ReadsDateTimesWithOffsets) {
    auto value = lib::rfc3339::parse_date_time("2024-02-29T13:05:09.25+02:30");
    ASSERT_TRUE(value);
    // The fields run from year to second, then nanoseconds and offset minutes: .25 seconds is
    // 250000000 ns, and +02:30 is 2 × 60 + 30 = 150 minutes.
    EXPECT_EQ(*value, (lib::rfc3339::DateTime{2024, 2, 29, 13, 5, 9, 250000000, 150}));
    EXPECT_EQ(lib::rfc3339::parse_date_time("2025-06-01t08:00:00z")->offset_minutes, 0);
    EXPECT_EQ(lib::rfc3339::parse_date_time("2025-06-01T08:00:00-05:00")->offset_minutes, -300);
    // A leap second of 60 is accepted, and so are a lower-case t and z above.
    EXPECT_EQ(lib::rfc3339::parse_date_time("2016-12-31T23:59:60Z")->second, 60);
}

TEST(Rfc3339, RefusesWhatIsNoDateTime) {
    struct Case {
        const char* text;
        const char* reason;
    } const cases[] = {
        {"2025-06-01", "a date without time"},
        {"2025-06-01T08:00:00", "no offset"},
        {"2025-06-01 08:00:00Z", "a blank instead of T"},
        {"2025-6-01T08:00:00Z", "a one-digit month"},
        {"2023-02-29T08:00:00Z", "no leap day in 2023"},
        {"2025-06-01T24:00:00Z", "hour 24"},
        {"2025-06-01T08:00:00.Z", "a dot without digits"},
        {"2025-06-01T08:00:00+0200", "an offset without colon"},
        {"2025-06-01T08:00:00Z ", "something after the end"},
        {"", "nothing"},
    };
    for (const auto& c : cases) EXPECT_FALSE(lib::rfc3339::parse_date_time(c.text)) << c.reason;
}

}  // namespace
