#pragma once
// Value types whose JSON forms Tarvello replies rely on: texts, numbers, raw values and
// time stamps that may be null, and the time stamp of the program's fixed output form.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem::json {

// A point in time together with the zone offset it was written with. The zero value is
// 0001-01-01T00:00:00Z, the zero time of the server's records.
struct Timestamp {
    // Seconds since 1970-01-01T00:00:00Z.
    std::int64_t unixSeconds = kZeroUnixSeconds;
    // Fraction of the second, 0 to 999999999.
    std::int32_t nanos = 0;
    // Offset of the zone the time was written in, east of UTC.
    std::int32_t offsetSeconds = 0;

    static constexpr std::int64_t kZeroUnixSeconds = -62135596800;

    bool isZero() const { return unixSeconds == kZeroUnixSeconds && nanos == 0; }
    // Compares the instants only, like two clocks in different zones showing the same moment.
    bool sameInstant(const Timestamp& other) const {
        return unixSeconds == other.unixSeconds && nanos == other.nanos;
    }
    bool operator==(const Timestamp&) const = default;
};

// Parses an RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS", an optional fraction of any
// length (digits past the ninth are cut), then "Z" or "+hh:mm"/"-hh:mm". Upper-case
// "T" and "Z" only; every field is range-checked, the day against its month.
std::optional<Timestamp> parseRFC3339(std::string_view text);

// The text of a time stamp, formatted into a buffer of its own without allocating.
class TimestampText {
public:
    std::string_view view() const { return {m_data, m_size}; }
    void append(char c) { m_data[m_size++] = c; }
    // Appends `value` in decimal, padded with zeros to `width` digits, after a minus sign
    // when negative.
    void appendPadded(std::int64_t value, int width);

private:
    // Room for the longest text: a 64-bit year, the fields and fraction, and an offset of
    // any 32-bit number of seconds.
    char m_data[80];
    std::size_t m_size = 0;
};

// The texts of formatRFC3339 and formatMillisUTC, without allocating.
TimestampText rfc3339Text(const Timestamp& t);
TimestampText millisUTCText(const Timestamp& t);

// Formats `t` in its own zone with the shortest fraction (none when zero) and "Z" for a
// zero offset, e.g. "2018-10-04T10:35:52.984Z" or "2019-07-23T13:10:11+02:00".
std::string formatRFC3339(const Timestamp& t);

// Formats `t` converted to UTC with exactly three fraction digits, cut and not rounded,
// e.g. "2018-10-04T10:35:52.984Z".
std::string formatMillisUTC(const Timestamp& t);

// A text that may be null.
struct JSONNullString {
    std::string String;
    bool Valid = false;
    bool operator==(const JSONNullString&) const = default;
};

// A signed 64-bit integer that may be null.
struct JSONNullInt64 {
    std::int64_t Int64 = 0;
    bool Valid = false;
    bool operator==(const JSONNullInt64&) const = default;
};

// Any JSON value, kept as the raw text received, or null.
struct JSONNullObject {
    std::string Raw;
    bool Valid = false;
    bool operator==(const JSONNullObject&) const = default;
};

// Any JSON value passed on as received: object keys in their order, numbers as written, null
// as null. It prints with the writer's own escaping (raw values of records are always
// HTML-escaped); the replies of requests zem has no record for are held in it.
struct ReceivedValue {
    std::string Text = "null";
    bool operator==(const ReceivedValue&) const = default;
};

// A date-time that may be null; it prints in the zone it was received in.
struct JSONNullTime {
    Timestamp Time;
    bool Valid = false;
    bool operator==(const JSONNullTime&) const = default;
};

// A date-time that is never null: null or a missing key leaves the zero time, and it
// always prints in UTC with milliseconds ("0001-01-01T00:00:00.000Z" for the zero time).
struct CustomTimeFormat {
    Timestamp Time;
    bool operator==(const CustomTimeFormat&) const = default;
};

// A list that may be absent: absent prints as null, empty as [].
template <class T>
using List = std::optional<std::vector<T>>;

// A text-keyed map that may be absent: absent prints as null, empty as {}.
template <class V>
using Map = std::optional<std::map<std::string, V>>;

}  // namespace zem::json
