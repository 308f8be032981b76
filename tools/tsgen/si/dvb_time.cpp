/*
 * Converts between seconds since 1970, calendar dates and the broadcast time fields. Times are
 * split into a day number and a second of the day with floorDiv, and daysFromCivil and
 * civilFromDays translate day numbers to dates and back. The put functions write the day as a
 * Modified Julian Date and clock values as BCD. centralEuropeanOffset uses the same day arithmetic
 * to find the changes to and from summer time.
 */
#include "dvb_time.h"

#include <cstdio>
#include <stdexcept>

namespace zeb::tsgen {

namespace {

// Two decimal digits in one byte, 59 becoming 0x59. v must be 0 to 99, which the callers ensure.
uint8_t bcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

// Days since 1970-01-01 of a civil date (proleptic Gregorian), after H. Hinnant's algorithm.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the previous one and the
    // leap day falls at its end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 1970-01-01 the era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil, with the same March-based years; mp counts months from March, so 10
// and 11 are January and February of the next year.
void civilFromDays(int64_t z, int64_t &y, int &m, int &d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Rounds down where plain division rounds towards zero, so second -1 falls on day -1 and not on
// day 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 01:00 UTC on the last Sunday of the month.
UtcSeconds lastSundayOneUtc(int64_t year, int month) {
    const int64_t nextMonthFirst = month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    int64_t day = nextMonthFirst - 1;
    // Adding 7 keeps the result non-negative for days before 1970. 31 March 2025 gives 1, a
    // Monday, so the last Sunday is the 30th.
    const int64_t weekday = ((day % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday; 0 is Sunday
    day -= weekday;
    return day * kSecondsPerDay + 3600;
}

}  // namespace

UtcSeconds utcMidnight(UtcSeconds t) { return floorDiv(t, kSecondsPerDay) * kSecondsPerDay; }

// 40587 is the Modified Julian Date of 1970-01-01.
uint16_t modifiedJulianDate(UtcSeconds t) { return static_cast<uint16_t>(floorDiv(t, kSecondsPerDay) + 40587); }

// Five bytes: 1970-01-02 12:34:56 gives 0x9E8C (day 40588), then 0x12 0x34 0x56.
void putUtcTime(ByteWriter &out, UtcSeconds t) {
    const int64_t secs = t - utcMidnight(t);
    out.u16(modifiedJulianDate(t));
    out.u8(bcd(static_cast<int>(secs / 3600))).u8(bcd(static_cast<int>(secs / 60 % 60))).u8(bcd(static_cast<int>(secs % 60)));
}

void putBcdDuration(ByteWriter &out, uint32_t seconds) {
    // The hours have two BCD digits, so 99:59:59 is the longest duration.
    if (seconds >= 100 * 3600) throw std::invalid_argument("duration beyond 99 hours");
    out.u8(bcd(static_cast<int>(seconds / 3600))).u8(bcd(static_cast<int>(seconds / 60 % 60))).u8(bcd(static_cast<int>(seconds % 60)));
}

void putBcdHoursMinutes(ByteWriter &out, int minutes) {
    if (minutes < 0 || minutes >= 100 * 60) throw std::invalid_argument("offset out of range");
    out.u8(bcd(minutes / 60)).u8(bcd(minutes % 60));
}

UtcSeconds parseUtcTime(std::string_view text) {
    const std::string s(text);
    // Digits alone are taken as seconds since 1970; a number too large for stoll throws
    // std::out_of_range.
    if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos) return std::stoll(s);
    int y, mo, d, h, mi, se;
    char tail = 0;
    const int n = std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail);
    // Six conversions mean no suffix. With a seventh, both it and the last character must be Z, so
    // a text like "...Z+1" is refused.
    if ((n != 6 && !(n == 7 && tail == 'Z' && s.back() == 'Z')) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 ||
        mi > 59 || se > 59 || h < 0 || mi < 0 || se < 0)
        throw std::invalid_argument("not a time: '" + s + "' (YYYY-MM-DDThh:mm:ssZ or seconds since 1970)");
    return daysFromCivil(y, mo, d) * kSecondsPerDay + h * 3600 + mi * 60 + se;
}

std::string formatUtcTime(UtcSeconds t) {
    int64_t y;
    int m, d;
    civilFromDays(floorDiv(t, kSecondsPerDay), y, m, d);
    const int64_t secs = t - utcMidnight(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(y), m, d,
                  static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    return buf;
}

// Gives the present offset in minutes, the time of the next change and the offset after it. The
// change itself already counts as the new period. After the October change, the next one is in
// March of the following year.
CentralEuropeanOffset centralEuropeanOffset(UtcSeconds t) {
    int64_t year;
    int m, d;
    civilFromDays(floorDiv(t, kSecondsPerDay), year, m, d);
    const UtcSeconds summerStart = lastSundayOneUtc(year, 3);
    const UtcSeconds summerEnd = lastSundayOneUtc(year, 10);
    if (t < summerStart) return {60, summerStart, 120};
    if (t < summerEnd) return {120, summerEnd, 60};
    return {60, lastSundayOneUtc(year + 1, 3), 120};
}

}  // namespace zeb::tsgen
