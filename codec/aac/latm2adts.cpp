/*
 * Turns a run of LOAS frames into ADTS frames: ReadLATMPacket fills raw_aac_frameBuf with one
 * frame's subframe payloads, and WriteADTSPacket puts a header before each that ADTS can carry.
 * The converter persists between calls, so a configuration read in one call serves frames in the
 * next.
 */
#include "latm2adts.h"

#include "aac_converter.h"

namespace {

AACConverter aacpctx;
u8 raw_aac_frameBuf[kAacPayloadBufferBytes];

// Output bytes the subframes of the frame just read would take.
i32 adtsBytesOfFrame() {
    // Subframes of 200, 0 and 300 bytes need 207 + 307 = 514.
    i32 bytes = 0;
    for (int i = 0; i < aacpctx.SubFrameCount(); ++i)
        if (aacpctx.SubFrameLength(i) > 0) bytes += aacpctx.SubFrameLength(i) + kAdtsHeaderBytes;
    return bytes;
}

}  // namespace

int Latm2Adts(const u8 *data, i32 length, u8 *output, i32 *outputLength, i32 *consumed) {
    i32 written = 0;
    i32 position = 0;
    bool wholeFrame = false;
    while (data && position < length) {
        i32 payloadLength = 0;
        const i32 used = aacpctx.ReadLATMPacket(data + position, length - position, raw_aac_frameBuf, &payloadLength);
        if (!aacpctx.FrameRead()) {
            position += used;
            break;
        }
        wholeFrame = true;
        // Leaves position before this frame so that the caller can pass it again: 8000 bytes
        // written and 300 needed exceed 8192. With nothing written yet the frame is taken anyway,
        // or it would never be consumed.
        if (written > 0 && written + adtsBytesOfFrame() > kLatm2AdtsOutputBytes) break;
        const u8 *payload = raw_aac_frameBuf;
        for (int i = 0; i < aacpctx.SubFrameCount(); ++i) {
            const i32 subFrameLength = aacpctx.SubFrameLength(i);
            // A later subframe must not stand in for one that no longer fits: the audio would skip.
            if (subFrameLength > 0 && subFrameLength <= kAdtsMaxPayloadBytes &&
                subFrameLength + kAdtsHeaderBytes > kLatm2AdtsOutputBytes - written)
                break;
            if (subFrameLength > 0)
                written += aacpctx.WriteADTSPacket(output + written, kLatm2AdtsOutputBytes - written, payload,
                                                   subFrameLength);
            // Advances even when nothing was written, since the next payload lies behind this one.
            payload += subFrameLength;
        }
        position += used;
    }
    *outputLength = written;
    if (consumed) *consumed = position;
    if (written > 0) return written;
    return wholeFrame ? LATM2ADTS_NO_PAYLOAD : LATM2ADTS_NO_FRAME;
}
