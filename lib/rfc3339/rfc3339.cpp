/*
 * Parses one RFC 3339 date-time with a cursor that reads fixed-width digit fields and single
 * literal characters in order. Each field's syntax is checked as it is read. The offset's range is
 * checked right after it is read, and the date and time values only once the whole text has
 * matched. Syntax faults and range faults give different messages, both quoting the input.
 */
#include "lib/rfc3339/rfc3339.hpp"

#include <optional>
#include <string>

namespace lib::rfc3339 {

namespace {

// Forward-only cursor over the text; callers use skip only after peek has found a character.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return position_ == text_.size(); }
    std::optional<char> peek() const {
        if (at_end()) return std::nullopt;
        return text_[position_];
    }
    void skip() { ++position_; }

    // Exactly `count` decimal digits.
    std::optional<int> digits(int count) {
        // On failure the position may be left past some digits; the caller then gives up on the
        // whole parse.
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_end() || text_[position_] < '0' || text_[position_] > '9') return std::nullopt;
            value = value * 10 + (text_[position_++] - '0');
        }
        return value;
    }

    bool literal(char expected) {
        if (at_end() || text_[position_] != expected) return false;
        ++position_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be 1 to 12; parse_date_time checks that first, and the short-circuit
    // keeps a bad month from indexing here.
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

}  // namespace

Result<DateTime> parse_date_time(std::string_view text) {
    const auto malformed = [&] { return fail("input is not an RFC 3339 date-time: \"" + std::string(text) + "\""); };
    const auto out_of_range = [&] {
        return fail("input is out of range for an RFC 3339 date-time: \"" + std::string(text) + "\"");
    };
    Reader reader(text);
    DateTime value;
    const auto year = reader.digits(4);
    if (!year || !reader.literal('-')) return malformed();
    const auto month = reader.digits(2);
    if (!month || !reader.literal('-')) return malformed();
    const auto day = reader.digits(2);
    if (!day) return malformed();
    if (!reader.literal('T') && !reader.literal('t')) return malformed();
    const auto hour = reader.digits(2);
    if (!hour || !reader.literal(':')) return malformed();
    const auto minute = reader.digits(2);
    if (!minute || !reader.literal(':')) return malformed();
    const auto second = reader.digits(2);
    if (!second) return malformed();
    if (reader.literal('.')) {
        int count = 0;
        while (reader.peek() && *reader.peek() >= '0' && *reader.peek() <= '9') {
            // Digits past nanoseconds are read and dropped.
            if (count < 9) value.nanosecond = value.nanosecond * 10 + static_cast<std::uint32_t>(*reader.peek() - '0');
            ++count;
            reader.skip();
        }
        // A dot with no digit after it is malformed.
        if (count == 0) return malformed();
        // Scales fewer than nine digits up to nanoseconds: ".25" reads 25 and becomes 250000000;
        // digits past the ninth never count.
        for (int i = count; i < 9; ++i) value.nanosecond *= 10;
    }
    if (reader.literal('Z') || reader.literal('z')) {
        value.offset_minutes = 0;
    } else {
        const auto sign = reader.peek();
        if (!sign || (*sign != '+' && *sign != '-')) return malformed();
        reader.skip();
        const auto offset_hour = reader.digits(2);
        if (!offset_hour || !reader.literal(':')) return malformed();
        const auto offset_minute = reader.digits(2);
        if (!offset_minute) return malformed();
        if (*offset_hour > 23 || *offset_minute > 59) return out_of_range();
        // "-05:30" gives -330 and "+01:00" gives 60.
        value.offset_minutes = (*sign == '-' ? -1 : 1) * (*offset_hour * 60 + *offset_minute);
    }
    // Any character left after the offset makes the text malformed.
    if (!reader.at_end()) return malformed();
    // Second 60 passes on any date. The day limit follows the Gregorian leap rule, so 2000-02-29
    // passes and 1900-02-29 is out of range.
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 60) {
        return out_of_range();
    }
    value.year = *year;
    value.month = *month;
    value.day = *day;
    value.hour = *hour;
    value.minute = *minute;
    value.second = *second;
    return value;
}

}  // namespace lib::rfc3339
