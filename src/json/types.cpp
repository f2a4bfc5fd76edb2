/*
 * Converts between RFC 3339 text and a Timestamp of Unix seconds, nanoseconds and a UTC offset.
 * Parsing checks each fixed-width field, counts the days to the date and subtracts the offset;
 * formatting splits the seconds into date and clock time again. One text form adds the offset back
 * and keeps the full fraction, the other stays in UTC with three decimals. Both are built in a
 * TimestampText, which the std::string variants copy.
 */
#include "json/types.hpp"

#include <cstdlib>

namespace zem::json {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

struct CivilTime {
    std::int64_t year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool isLeapYear(std::int64_t year) {
    // Thus 2000 is a leap year and 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int month, std::int64_t year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    // `month` must be within 1 to 12, as it indexes the table unchecked.
    return kDays[month - 1];
}

// Counts days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's method).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February therefore
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // falls in era -1 and gives a `yoe` of 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 is 0.
    return era * 146097 + doe - 719468;
}

CivilTime civilFromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    // Moves times before 1970 into the right day: -1 second gives rest 86399 on day -1, which is
    // 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365, so that the last day of a leap year does not
    // spill into the next.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0: doy 306 gives mp 10, which becomes month 1 and day 1, and the
    // year goes up by one for January and February.
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilTime c;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

// Reads `text` as unsigned decimal digits within [min, max].
std::optional<int> digitsInRange(std::string_view text, int min, int max) {
    // Callers pass at most four characters, so the value cannot overflow. A sign or blank is
    // refused like any other non-digit.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

void appendDateTime(TimestampText& out, const CivilTime& c) {
    out.appendPadded(c.year, 4);
    out.append('-');
    out.appendPadded(c.month, 2);
    out.append('-');
    out.appendPadded(c.day, 2);
    out.append('T');
    out.appendPadded(c.hour, 2);
    out.append(':');
    out.appendPadded(c.minute, 2);
    out.append(':');
    out.appendPadded(c.second, 2);
}

}  // namespace

std::optional<Timestamp> parseRFC3339(std::string_view s) {
    constexpr std::size_t kDateTimeLength = 19;  // "2006-01-02T15:04:05"
    // Must precede the indexed reads below.
    if (s.size() < kDateTimeLength) return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
    const auto year = digitsInRange(s.substr(0, 4), 0, 9999);
    const auto month = digitsInRange(s.substr(5, 2), 1, 12);
    // The month has to be known good before daysInMonth uses it as an index.
    if (!year || !month) return std::nullopt;
    const auto day = digitsInRange(s.substr(8, 2), 1, daysInMonth(*month, *year));
    const auto hour = digitsInRange(s.substr(11, 2), 0, 23);
    const auto minute = digitsInRange(s.substr(14, 2), 0, 59);
    // A leap second, written as 60, is refused.
    const auto second = digitsInRange(s.substr(17, 2), 0, 59);
    if (!day || !hour || !minute || !second) return std::nullopt;
    s.remove_prefix(kDateTimeLength);

    std::int32_t nanos = 0;
    // A dot without a digit after it is left in place and makes the offset check below fail.
    if (s.size() >= 2 && s[0] == '.' && s[1] >= '0' && s[1] <= '9') {
        std::size_t n = 1;
        int scale = 100000000;
        while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
            // ".25" adds 2 * 100000000 and 5 * 10000000, giving 250000000. After nine digits
            // `scale` is 0, so further digits are accepted but dropped without rounding.
            nanos += (s[n] - '0') * scale;
            scale /= 10;
            ++n;
        }
        s.remove_prefix(n);
    }

    std::int32_t offset = 0;
    if (s != "Z") {
        if (s.size() != 6 || (s[0] != '+' && s[0] != '-') || s[3] != ':') return std::nullopt;
        const auto offHours = digitsInRange(s.substr(1, 2), 0, 23);
        const auto offMinutes = digitsInRange(s.substr(4, 2), 0, 59);
        if (!offHours || !offMinutes) return std::nullopt;
        // "+05:30" gives 330 minutes, or 19800 seconds; offsets east of UTC are positive.
        offset = (*offHours * 60 + *offMinutes) * 60;
        if (s[0] == '-') offset = -offset;
    }

    Timestamp t;
    // The fields are local time, so the offset is subtracted: 01:00:00+01:00 on 1970-01-01 is
    // second 0.
    t.unixSeconds = daysFromCivil(*year, *month, *day) * kSecondsPerDay + *hour * 3600 + *minute * 60 +
                    *second - offset;
    t.nanos = nanos;
    t.offsetSeconds = offset;
    return t;
}

void TimestampText::appendPadded(std::int64_t value, int width) {
    // The magnitude as unsigned, so that the most negative value has one too.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        append('-');
        magnitude = 0 - magnitude;
    }
    // The largest 64-bit unsigned value has 20 digits.
    char digits[20];
    int count = 0;
    // Runs at least once, so that zero yields a digit. Digits come out lowest first and are
    // appended in reverse.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // `width` is a minimum for the digits alone: longer values are not cut, and a minus sign is
    // not counted.
    for (int i = count; i < width; ++i) append('0');
    while (count > 0) append(digits[--count]);
}

TimestampText rfc3339Text(const Timestamp& t) {
    TimestampText out;
    appendDateTime(out, civilFromSeconds(t.unixSeconds + t.offsetSeconds));
    if (t.nanos != 0) {
        // The fraction without its trailing zeros.
        int nanos = t.nanos;
        int width = 9;
        // Ends because nanos is not zero here. 5000000 becomes 5 with width 3, printed as ".005".
        while (nanos % 10 == 0) {
            nanos /= 10;
            --width;
        }
        out.append('.');
        out.appendPadded(nanos, width);
    }
    // An offset read as "+00:00" is also 0 and so prints as "Z".
    if (t.offsetSeconds == 0) {
        out.append('Z');
    } else {
        // The sign is written separately, so the split works on the magnitude: -5400 gives 90
        // minutes and "-01:30".
        const std::int32_t minutes = std::abs(t.offsetSeconds) / 60;
        out.append(t.offsetSeconds < 0 ? '-' : '+');
        out.appendPadded(minutes / 60, 2);
        out.append(':');
        out.appendPadded(minutes % 60, 2);
    }
    return out;
}

TimestampText millisUTCText(const Timestamp& t) {
    TimestampText out;
    appendDateTime(out, civilFromSeconds(t.unixSeconds));
    out.append('.');
    // Cuts off rather than rounds, so 999999999 prints as 999 and never carries into the seconds.
    out.appendPadded(t.nanos / 1000000, 3);
    out.append('Z');
    return out;
}

std::string formatRFC3339(const Timestamp& t) {
    return std::string(rfc3339Text(t).view());
}

std::string formatMillisUTC(const Timestamp& t) {
    return std::string(millisUTCText(t).view());
}

}  // namespace zem::json
