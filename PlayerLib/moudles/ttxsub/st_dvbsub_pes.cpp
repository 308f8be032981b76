// The walk over the segments of a DVB subtitle PES packet.

#include <algorithm>

#include "byte_reader.h"
#include "st_dvbsub.h"
#include "st_frame.h"

namespace {

// Checks a PES packet's headers, takes its PTS, then steps through the segments by their length
// fields and passes those of two chosen pages to a callback, as pointers into the packet.
constexpr u8 kPrivateStream1 = 0xBD;
constexpr u8 kSubtitleDataIdentifier = 0x20;
constexpr u8 kSegmentSync = 0x0F;
constexpr size_t kSegmentHeader = 6;

// The PTS of a PES header whose PTS_DTS_flags has its top bit set, else ST_NO_PTS.
i64 readPts(zeb::ByteReader header, u8 flags) {
    if (!(flags & 0x80)) return ST_NO_PTS;
    zeb::BitReader bits(header.current(), std::min<size_t>(header.remaining(), 5));
    bits.skip(4);
    // The 33-bit value comes as 3, 15 and 15 bits with a marker bit to skip after each piece.
    u64 pts = bits.read(3) << 30;
    bits.skip(1);
    pts |= bits.read(15) << 15;
    bits.skip(1);
    pts |= bits.read(15);
    return bits.ok() ? static_cast<i64>(pts) : ST_NO_PTS;
}

}  // namespace

extern "C" int module_subtitleWalkPes(const u8 *packet, u64 length, u16 compositionPageId, u16 ancillaryPageId,
                                      ST_SegmentVisitor_T visit, void *ctx) {
    zeb::ByteReader pes(packet, length);
    if (pes.u24() != 0x000001 || pes.u8() != kPrivateStream1) return -1;
    const u16 pesPacketLength = pes.u16();
    const u8 flags1 = pes.u8();
    const u8 flags2 = pes.u8();
    const u8 headerLength = pes.u8();
    zeb::ByteReader header = pes.sub(headerLength);
    if (!pes.ok() || !(flags1 & 0x04)) return -1;  // data_alignment_indicator
    const i64 pts = readPts(header, flags2);
    if (pes.u8() != kSubtitleDataIdentifier || pes.u8() != 0x00 || !pes.ok()) return -1;

    // The length field counts from byte 6: 100 ends the walk at byte 106, or at length if that is
    // less, and 0 gives 6, which the next check rejects.
    const size_t end = std::min<size_t>(length, static_cast<size_t>(pesPacketLength) + 6);
    if (pes.position() >= end) return -1;
    zeb::ByteReader segments(pes.current(), end - pes.position());
    int handed = 0;
    while (segments.remaining() >= kSegmentHeader && segments.peek() == kSegmentSync) {
        const u8 *start = segments.current();
        segments.skip(2);
        const u16 pageId = segments.u16();
        const u16 segmentLength = segments.u16();
        // A segment cut off by the end stops the walk, but those already handed over still count.
        if (segmentLength > segments.remaining()) break;
        segments.skip(segmentLength);
        if (pageId != compositionPageId && pageId != ancillaryPageId) continue;
        // Counted before the call, so the result includes a segment the visitor refuses.
        ++handed;
        if (visit(ctx, start, static_cast<u64>(segmentLength) + kSegmentHeader, pts) != 0) break;
    }
    return handed;
}
