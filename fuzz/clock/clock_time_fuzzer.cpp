// Broadcast time fields (TDT/TOT UTC_time, EIT start and duration) into the host clock and the
// calendar conversions: no input may crash, and every decoded time must convert to a calendar date
// and back to the same seconds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "byte_reader.h"
#include "dt_clock.h"
#include "dvb_time.h"

namespace dvbtime = zeb::dvbtime;

namespace {

void checkRoundTrip(uint64_t seconds) {
    const dvbtime::CalendarTime t = dvbtime::calendarFromSeconds(seconds);
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59) std::abort();
    if (dvbtime::secondsFromCalendar(t.year, t.month, t.day, t.hour, t.minute, t.second) != static_cast<int64_t>(seconds))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    zeb::ByteReader reader(data, size);
    while (reader.remaining() >= 8) {
        const uint8_t *field = reader.current();
        const uint64_t start = dvbtime::readUtcTime(reader);
        const uint32_t duration = dvbtime::readBcdDuration(reader);
        // 16-bit MJD days plus BCD hours up to 165: always below 65536 + 7 days.
        if (start >= (65536ull + 7) * 86400 || duration > 165 * 3600 + 165 * 60 + 165) std::abort();
        checkRoundTrip(start);
        checkRoundTrip(start + duration);
        dt_set_utc_time(field);
        dt_set_local_time_offset(static_cast<i16>(field[5] << 8 | field[6]), 1);
        dt_DateTime_t now;
        dt_TimestampToDateTime(dt_get_local_time(), &now);
    }
    // Whatever 8 bytes are left over as one raw count of seconds.
    if (size >= 8) {
        zeb::ByteReader tail(data + size - 8, 8);
        checkRoundTrip(tail.u64() >> 8);
    }
    return 0;
}
