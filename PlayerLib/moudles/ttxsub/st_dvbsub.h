#pragma once
// The DVB subtitle decoder (EN 300 743): the PES walk over the segments of the selected pages, the
// segment processors with the decoder's acquisition state, the epoch's regions and CLUTs, and the
// export of every visible region at the end of a display set as a timed PNG picture.
//
// The component's decoder runs on the segment task, under the subtitle decoder lock; its display
// sets go to the picture ring (st_subtitle_ring.h). zeb::dvbsub::Decoder is the same decoder on its
// own, for callers that want the pictures directly.

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ST_DVBSUB_MAX_VISIBLE_REGIONS 50

// Called for each segment of the two pages in a PES packet with the packet's PTS (90 kHz, or -1
// without one); a non-zero result ends the walk.
typedef int (*ST_SegmentVisitor_T)(void *ctx, const u8 *segment, u64 size, i64 pts);

// Checks a DVB subtitle PES packet (start code, private stream 1, data alignment, data_identifier
// 0x20, subtitle_stream_id 0) and walks its segments up to PES_packet_length, handing those of the
// composition or ancillary page to visit. -1 when the packet fails its checks, else the number of
// segments handed on.
int module_subtitleWalkPes(const u8 *packet, u64 length, u16 compositionPageId, u16 ancillaryPageId,
                           ST_SegmentVisitor_T visit, void *ctx);

// The display size the next epoch takes: 720 x 576 until a display definition says otherwise.
u16 get_ddsdisplay_width(void);
u16 get_ddsdisplay_heigth(void);
void set_ddsdisplay_width_heigth(u16 width, u16 height);

// The component's decoder: made once by subtitleInit (0, or -1 without memory).
int module_dvbsubInit(void);
// The segment task's stage: one segment of the current PES packet.
void module_SubtitleSegment(const u8 *segment, u64 size, i64 pts);
// The segment task's stage after the last segment of a PES packet.
void module_SubtitlePacketEnd(void);
// Back to state 0: decoding restarts at the next acquisition point (object close).
void module_dvbsubReset(void);

#ifdef __cplusplus
}

#include <memory>

namespace zeb::dvbsub {

// One visible region of a display set: one code per pixel (width x height, rows without padding)
// and the region's own RGBA palette (256 entries of R, G, B, A).
struct RegionPicture {
    u16 x;
    u16 y;
    u16 width;
    u16 height;
    const u8 *codes;
    const u8 *palette;
};

// The timing of a display set: pts is 0 for a packet without PTS; the positions refer to a display
// of displayWidth x displayHeight.
struct DisplaySet {
    i64 pts;
    i64 timeoutMs;
    u16 displayWidth;
    u16 displayHeight;
};

// Where a display set goes, at its end: begin, every visible region that has pixels in the page's
// order (top to bottom), end.
class DisplaySetSink {
public:
    virtual ~DisplaySetSink() = default;
    virtual void begin(const DisplaySet &set) = 0;
    virtual void region(const RegionPicture &picture) = 0;
    virtual void end() = 0;
};

class Decoder {
public:
    explicit Decoder(DisplaySetSink *sink);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // One segment (sync byte to the end of its data); pts of its PES packet or -1.
    void segment(const u8 *data, size_t size, i64 pts);
    // The segments of the two pages in one PES packet; false when the packet fails its checks.
    bool pes(const u8 *packet, size_t length, u16 compositionPageId, u16 ancillaryPageId);
    // After the last segment of a PES packet fed through segment().
    void packetEnd();
    // State 0: nothing decodes before the next acquisition point.
    void reset();
    // 0 starting, 1 acquiring, 3 normal case.
    u32 state() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Queues each display set into the picture ring: every region as a PNG, the first one clearing the
// area; a display set without pictures queues a clear of its own.
class RingSink : public DisplaySetSink {
public:
    void begin(const DisplaySet &set) override;
    void region(const RegionPicture &picture) override;
    void end() override;

private:
    DisplaySet set_{};
    bool cleared_ = false;
};

}  // namespace zeb::dvbsub
#endif
