#include "dvb_time.h"

namespace zeb::dvbtime {

uint64_t readUtcTime(ByteReader &reader) {
    const uint16_t mjd = reader.u16();
    const int hour = bcdValue(reader.u8());
    const int minute = bcdValue(reader.u8());
    const int second = bcdValue(reader.u8());
    if (!reader.ok()) return 0;
    const uint64_t days = (mjd + 65536 - kMjdOf1970) % 65536;
    return days * kSecondsPerDay + static_cast<uint64_t>(hour) * 3600 + static_cast<uint64_t>(minute) * 60 +
           static_cast<uint64_t>(second);
}

uint32_t readBcdDuration(ByteReader &reader) {
    const int hours = bcdValue(reader.u8());
    const int minutes = bcdValue(reader.u8());
    const int seconds = bcdValue(reader.u8());
    if (!reader.ok()) return 0;
    return static_cast<uint32_t>(hours * 3600 + minutes * 60 + seconds);
}

int64_t secondsFromCalendar(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    // Years start in March, so the leap day is the last day of the year.
    int64_t y = year;
    int64_t m = month;
    if (m > 2) {
        m -= 2;
    } else {
        m += 10;
        y -= 1;
    }
    const int64_t days = day + y / 4 - y / 100 + y / 400 + 367 * m / 12 + 365 * y;
    // 62164713600 = the day count of 1970-01-01 in this reckoning, in seconds.
    return ((days * 24 + hour) * 60 + minute) * 60 + second - 62164713600LL;
}

CalendarTime calendarFromSeconds(uint64_t seconds) {
    CalendarTime t{};
    t.second = static_cast<int>(seconds % 60);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.hour = static_cast<int>(seconds / 3600 % 24);
    // Whole 400-year eras of the proleptic Gregorian calendar counted from 0000-03-01. The MJD
    // formulas of EN 300 468 Annex C give the same dates up to 2100-02-28 but drift by a day from
    // 2100-03-01 on, which the 16-bit MJD (up to 2149-06-06) still reaches.
    const int64_t days = static_cast<int64_t>(seconds / kSecondsPerDay) + 719468;
    const int64_t era = days / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    t.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    t.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    return t;
}

}  // namespace zeb::dvbtime
