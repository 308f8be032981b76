#pragma once
// Time fields of the SI tables: Modified Julian Date and BCD clock values.

#include "byte_reader.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb::tsgen {

// Seconds since 1970-01-01 00:00:00 UTC.
using UtcSeconds = int64_t;

constexpr int64_t kSecondsPerDay = 86400;

// Midnight UTC of the day of t.
UtcSeconds utcMidnight(UtcSeconds t);

uint16_t modifiedJulianDate(UtcSeconds t);

// 40 bits: 16-bit MJD, then hour, minute and second as BCD.
void putUtcTime(ByteWriter &out, UtcSeconds t);

// 24 bits: hours, minutes, seconds as BCD (hours 0 to 99).
void putBcdDuration(ByteWriter &out, uint32_t seconds);

// 16 bits: hours and minutes as BCD, of a magnitude in minutes.
void putBcdHoursMinutes(ByteWriter &out, int minutes);

// "2026-03-29T01:00:00Z" (also without the Z, always UTC) or whole seconds since 1970;
// throws std::invalid_argument otherwise.
UtcSeconds parseUtcTime(std::string_view text);

// The inverse, "YYYY-MM-DDThh:mm:ssZ".
std::string formatUtcTime(UtcSeconds t);

// The local time offset in minutes of central Europe (CET, CEST from 01:00 UTC on the last Sunday
// of March to 01:00 UTC on the last Sunday of October) at t, and the next change after t.
struct CentralEuropeanOffset {
    int offsetMinutes;
    UtcSeconds nextChange;
    int nextOffsetMinutes;
};
CentralEuropeanOffset centralEuropeanOffset(UtcSeconds t);

}  // namespace zeb::tsgen
