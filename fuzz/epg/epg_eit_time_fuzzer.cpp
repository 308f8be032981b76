// EIT event times (start_time, duration, version) as broadcast, through the EPG time conversions
// into the basic-info cache: no input may crash, and whatever the cache takes in it must know.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "byte_reader.h"
#include "dt_clock.h"
#include "epg_basic_info.h"
#include "epg_time.h"

namespace {

// 2038-04-22 12:00 local: the window reaches over the 16-bit MJD wrap.
const bool g_clockSet = [] {
    const u8 utc[5] = {0xFF, 0xFF, 0x11, 0x00, 0x00};
    dt_set_utc_time(utc);
    dt_set_local_time_offset(60, 1);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    (void)g_clockSet;
    EPG_ClearMemoryBasicInfo();
    zeb::ByteReader reader(data, size);
    // One record: service_id, start_time (5), duration (3), version, operation.
    while (reader.remaining() >= 12) {
        const u16 serviceId = reader.u16() & 0x7;
        const u8 *startField = reader.bytes(5);
        const u8 *durationField = reader.bytes(3);
        const u16 version = reader.u8() & 0x1F;
        const u8 operation = reader.u8();
        const u64 start = EPG_GetTimeStamp(startField, 5) + 3600;
        const u32 duration = EPG_GetBCDTimestamp(durationField, 3);
        int year, month, day, hour, minute, second;
        EPG_TransTimestampToDateTime(start, &year, &month, &day, &hour, &minute, &second);
        if (EPG_TransDateTimeToTimeStamp(year, month, day, hour, minute, second) != start) std::abort();
        if (operation == 0xFF) {
            EPG_ClearInvalidMemoryBasicInfo();
        } else if (operation == 0xFE) {
            EPG_ClearMemoryBasicInfo();
        } else {
            const int answer = EPG_CheckAndUpdateBasicInfo(1, 2, serviceId, start, duration, version);
            if (answer != EPG_BASIC_INFO_SAME && EPG_CheckBasicInfoVersion(1, 2, serviceId, start, version) != 0) {
                std::abort();
            }
        }
    }
    return 0;
}
