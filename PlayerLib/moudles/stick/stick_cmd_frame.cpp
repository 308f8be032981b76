/*
 * Cuts the byte stream from the stick into frames and hands each complete APDU to a handler, in
 * order of arrival. What may still become a frame is moved to the front of the buffer, to be
 * completed by later bytes; bytes before a marker are dropped.
 */
#include "stick_cmd_frame.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "byte_reader.h"
#include "ks_trace.h"
#include "stick_cmd_channel.h"

namespace zeb::stick {

namespace {
constexpr u32 kTraceModule = KS_TRACE_MOD_STICK;
constexpr u32 kMarkerSize = sizeof kFrameMarker;
}  // namespace

u32 takeFrames(u8 *buf, u32 n, u32 capacity, const ApduHandler &onApdu) {
    n = std::min(n, capacity);
    u32 pos = 0;
    u32 keepFrom = 0;
    for (;;) {
        if (n - pos < kMarkerSize) {
            keepFrom = pos;
            break;
        }
        const u8 *found = std::search(buf + pos, buf + n, std::begin(kFrameMarker), std::end(kFrameMarker));
        if (found == buf + n) {
            // The data may end inside a marker, so the last two bytes stay until the next ones
            // arrive.
            keepFrom = n - (kMarkerSize - 1);
            break;
        }
        const u32 marker = static_cast<u32>(found - buf);
        if (n - marker < CAM_CMD_FRAME_HEAD_SIZE) {
            keepFrom = marker;
            break;
        }
        ByteReader head(buf + marker + kMarkerSize, 4);
        const u32 apduLength = head.u32();
        if (apduLength > capacity - CAM_CMD_FRAME_HEAD_SIZE) {
            // It would never fit: waiting for it would stall the channel for good.
            diag_printf_error(kTraceModule, "MsgParse() - frame of %u bytes dropped\r\n", apduLength);
            // Skips only the marker, not the claimed length, so a frame that starts behind it is
            // still found.
            pos = marker + kMarkerSize;
            continue;
        }
        if (n - marker - CAM_CMD_FRAME_HEAD_SIZE < apduLength) {
            keepFrom = marker;
            break;
        }
        // The handler gets a pointer into the buffer, good only during the call: the bytes are
        // moved or zeroed afterwards.
        onApdu(buf + marker + CAM_CMD_FRAME_HEAD_SIZE, apduLength);
        pos = marker + CAM_CMD_FRAME_HEAD_SIZE + apduLength;
    }
    const u32 kept = n - keepFrom;
    std::memmove(buf, buf + keepFrom, kept);
    std::memset(buf + kept, 0, capacity - kept);
    return kept;
}

void writeFrameHead(u8 *dest, u32 apduLength) {
    std::memcpy(dest, kFrameMarker, kMarkerSize);
    asnWriteInt32(dest + kMarkerSize, apduLength);
}

}  // namespace zeb::stick
