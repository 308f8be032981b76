#pragma once
// The transport-stream demultiplexer behind the kit's calls (ISO/IEC 13818-1): packet sync, the PAT
// and PMTs, and the PES of the added streams handed out as chunks. Broken input costs the section,
// PES or audio frame it hits: a lost sync byte, a transport error, a scrambled packet or a
// continuity gap drops what was being gathered on that PID, and reading resumes at the next unit.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio_frames.h"
#include "kit_heap.h"
#include "mc_demux_mp2.h"

namespace mckit {

template <typename T>
using KitVector = std::vector<T, KitAllocator<T>>;
using Bytes = KitVector<uint8_t>;

struct EsInfo {
    uint16_t pid = 0;
    uint8_t streamType = 0;
    bool ac3Descriptor = false;  // AC-3 or enhanced AC-3 descriptor in the ES loop
};

struct Program {
    uint16_t number = 0;
    uint16_t pmtPid = 0;
    bool pmtKnown = false;
    uint8_t pmtVersion = 0;
    uint16_t pcrPid = 0x1FFF;
    KitVector<EsInfo> streams;
    explicit Program(const KitHeap *heap) : streams(KitAllocator<EsInfo>(heap)) {}
};

// Where an added stream's chunks go. A sink may also lend room in its output, so that a unit is
// written there as it comes instead of being gathered and copied. The demultiplexer keeps at most
// one window open per sink and writes nothing else to the sink while one is open.
class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    virtual void chunk(uint16_t pid, const uint8_t *data, size_t size, int64_t time) = 0;
    // Room for at most `most` bytes, valid until commit() or the next write to the sink; null when
    // there is none.
    virtual uint8_t *window(size_t /*most*/, size_t & /*room*/) { return nullptr; }
    // The first size bytes of the window, handed out exactly as chunk() would hand out the same bytes.
    virtual void commit(uint16_t /*pid*/, size_t /*size*/, int64_t /*time*/) {}
};

class TsDemux {
public:
    explicit TsDemux(const KitHeap *heap);
    ~TsDemux();
    TsDemux(const TsDemux &) = delete;
    TsDemux &operator=(const TsDemux &) = delete;

    // Any split of the stream; a partial packet waits for the rest.
    void feed(const uint8_t *data, size_t size);

    // The PAT and the PMT of each of its programs are known.
    bool psiComplete() const;
    bool patKnown() const { return patKnown_; }
    uint16_t transportStreamId() const { return tsid_; }
    uint8_t patVersion() const { return patVersion_; }
    uint64_t bytesFed() const { return bytesFed_; }
    const KitVector<Program> &programs() const { return programs_; }

    // Chunks of this PID go to sink from now on (as audio frames when the type is audio).
    void addStream(const EsInfo &es, ChunkSink *sink);
    void removeStreams();

    static int kindOf(const EsInfo &es);  // MP2DMUX_KIND_*

private:
    struct Section;
    struct Pes;
    struct PidState;

    void packet(const uint8_t *p);
    void psiPayload(PidState &state, const uint8_t *p, size_t size, bool unitStart);
    void sectionBytes(PidState &state, const uint8_t *p, size_t size);
    void section(uint16_t pid, const uint8_t *p, size_t size);
    void pat(const uint8_t *p, size_t size);
    void pmt(uint16_t pid, const uint8_t *p, size_t size);
    void pesPayload(PidState &state, const uint8_t *p, size_t size, bool unitStart);
    // False until the PES header is complete, and when it is broken.
    bool readPesHeader(PidState &state);
    void finishPes(PidState &state);
    // The unit's payload goes straight to the sink's output while it fits the room lent for it.
    bool openWindow(PidState &state);
    bool fitsWindow(const PidState &state, size_t size) const;
    void writeWindow(PidState &state, const uint8_t *p, size_t size);
    // The window's bytes back into the PES buffer, where the unit continues.
    void spill(PidState &state);
    void closeWindow(PidState &state);
    // Spills the window another stream holds on sink, before anything else is written to it.
    void release(const ChunkSink *sink, const PidState *writer);
    // The PES payload's bytes to the stream's sink, as audio frames or as they are.
    void deliver(PidState &state, const uint8_t *payload, size_t size);
    void damage(PidState &state);
    PidState &state(uint16_t pid);
    void updatePsiPids();

    const KitHeap *heap_;
    std::array<PidState *, 8192> pids_{};
    KitVector<PidState *> windows_;  // the streams holding a window
    ByteBuffer carry_;  // bytes of a packet not yet complete, or the search window after a lost sync
    bool synced_ = true;  // the stream is taken to start at a packet boundary
    uint64_t bytesFed_ = 0;

    bool patKnown_ = false;
    uint16_t tsid_ = 0;
    uint8_t patVersion_ = 0;
    KitVector<Program> programs_;
    // The PAT being gathered section by section.
    int pendingVersion_ = -1;
    KitVector<Bytes> patSections_;
};

}  // namespace mckit
